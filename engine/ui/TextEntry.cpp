/*
 * Holds one line of edited text, lays it out and draws it with its caret, selection and
 * composition. Typing, editing keys, pastes and touches change text_, caret_ and anchor_, then go
 * through caretChanged(), which lays the line out again and restarts the blink. refresh() turns
 * that state into display_, boundaries_, scroll_ and labelX_; draw(), caretRect() and offsetAt()
 * work from these results, so a change without a refresh() would be drawn and hit-tested stale.
 * Focus is not stored here: isAttached() asks the Director's text input who its client is. label_
 * exists from init() on, and refresh() and draw() return early without it.
 */
#include "engine/ui/TextEntry.h"

#include <algorithm>

#include "engine/Director.h"
#include "engine/DrawList.h"
#include "engine/Media.h"
#include "engine/Touch.h"
#include "engine/Utf8.h"
#include "engine/ui/ScrollView.h"

namespace engine::ui {

namespace {

constexpr const char* kBlinkKey = "caret-blink";
// Up to this many characters every boundary is measured as the width of the whole prefix, which is exact for fonts
// that kern; past it the widths of single characters are added, so a very long paste costs linear time.
constexpr std::size_t kExactPrefixChars = 160;
const Color4B kSelectionColor{70, 130, 220, 150};

// The largest character boundary at or before `offset` (boundaries are counted from the start, so broken bytes
// count as one character each, the way utf8::split counts them).
std::size_t snapToBoundary(std::string_view text, std::size_t offset)
{
    // With "a" followed by a two-byte character, offset 2 falls inside the second one: the walk
    // accepts 1, sees 3 as the next boundary and returns 1. Offsets past the end give the text's
    // size.
    offset = std::min(offset, text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        const std::size_t next = i + utf8::charLength(text, i);
        if (next > offset) {
            break;
        }
        i = next;
    }
    return i;
}

std::size_t previousBoundary(std::string_view text, std::size_t offset)
{
    // Walks from the start, since the length of a character is read at its first byte. `last`
    // trails one character behind, so offset 0 gives 0 and the first character's end gives 0 too.
    std::size_t last = 0;
    for (std::size_t i = 0; i < offset && i < text.size(); i += utf8::charLength(text, i)) {
        last = i;
    }
    return last;
}

std::size_t offsetOfChar(std::string_view text, std::size_t index)
{
    // An index past the last character gives text.size(), which is how setCaretIndex and
    // setSelection keep their positions inside the text.
    std::size_t i = 0;
    for (std::size_t k = 0; k < index && i < text.size(); ++k) {
        i += utf8::charLength(text, i);
    }
    return i;
}

// What may be typed or pasted into one line: whole UTF-8 characters that are not control characters.
std::string cleanTyped(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t n = utf8::charLength(text, i);
        const std::string_view ch = text.substr(i, n);
        i += n;
        const char32_t cp = utf8::decode(ch);
        // A lone byte of 0x80 or more cannot be a whole UTF-8 character. The test below also drops
        // the two control ranges and DEL, so "a", tab, "b", newline comes out as "ab".
        const bool broken = n == 1 && static_cast<unsigned char>(ch[0]) >= 0x80;
        if (broken || cp < 0x20 || cp == 0x7F || (cp >= 0x80 && cp < 0xA0)) {
            continue;
        }
        out.append(ch);
    }
    return out;
}

// Set texts keep everything but line breaks (a name from the server is shown as it is).
std::string withoutLineBreaks(std::string_view text)
{
    std::string clean;
    for (char c : text) {
        if (c != '\n' && c != '\r') {
            clean.push_back(c);
        }
    }
    return clean;
}

} // namespace

TextEntry::~TextEntry()
{
    // The text input would otherwise keep pointing at a destroyed client.
    if (Director::getInstance()->getTextInput()->client() == this) {
        Director::getInstance()->getTextInput()->detach(this);
    }
}

bool TextEntry::init()
{
    if (!Widget::init()) {
        return false;
    }
    setTouchEnabled(true);
    ignoreContentAdaptWithSize(false);
    label_ = Label::createWithSystemFont("", "", fontSize_);
    label_->setAnchorPoint({0, 0});
    refresh();
    return true;
}

std::string TextEntry::displayed(const std::string& text) const
{
    if (!password_) {
        return text;
    }
    // One single-byte mark per character keeps character indices equal in text_ and display_, so
    // caret and touch positions work in password mode without a special case. Byte offsets do
    // differ, hence the conversions through offsetOfChar.
    return std::string(utf8::count(text), kPasswordMark);
}

std::size_t TextEntry::caretDisplayIndex() const
{
    // Counts in characters of display_, where the composition sits at the caret. With the caret
    // after 2 characters and the cursor after 1 character of the composition, the result is 3.
    std::size_t index = utf8::count(std::string_view(text_).substr(0, caret_));
    if (!composition_.empty()) {
        index += std::min(compositionCursor_, utf8::count(composition_));
    }
    return index;
}

float TextEntry::originX() const
{
    const float width = getContentSize().width;
    const float total = boundaries_.empty() ? 0.0f : boundaries_.back();
    if (width <= 0) {
        return 0; // no size yet: nothing to scroll or align in
    }
    // The caret's width counts as part of the line, so that a caret at the end still fits. At
    // width 100, a text of 99 scrolls (99 + 2 > 100), while one of 60 starts at 0, 20 or 38 for
    // left, centre and right.
    if (total + kCaretWidth > width) {
        return -scroll_;
    }
    switch (hAlign_) {
    case TextHAlignment::Left:
        return 0;
    case TextHAlignment::Center:
        return (width - total) / 2;
    case TextHAlignment::Right:
        return width - total - kCaretWidth;
    }
    return 0;
}

void TextEntry::refresh()
{
    // A size change can call this through onSizeChanged before init() has made the label.
    if (!label_) {
        return;
    }
    // Callers may have replaced text_ or left an offset inside a character; snapping here keeps
    // the substr calls below from splitting one.
    caret_ = snapToBoundary(text_, caret_);
    anchor_ = snapToBoundary(text_, anchor_);
    FontRasterizer& fonts = Media::shared().fontRasterizer();
    const std::string fontPath = Media::resolveFont(fontName_);
    std::string line;
    if (composition_.empty()) {
        line = displayed(text_);
    } else {
        // The composition is spliced in for display and leaves text_ untouched. The three pieces
        // are converted separately, so a password shows marks for the composition as well.
        line = displayed(text_.substr(0, caret_)) + displayed(composition_) + displayed(text_.substr(caret_));
    }
    // Moving the caret or changing a colour leaves the line and font as they were, and skips the
    // measuring altogether.
    if (boundaries_.empty() || line != display_ || fontPath != measuredFont_ || fontSize_ != measuredSize_) {
        // The width of a prefix depends on that prefix alone: the boundaries of the characters the old and the new
        // line share at their start are kept, so typing at the end measures one boundary, not the whole line.
        std::size_t count = 0;
        std::size_t kept = 0;
        // Going from "abc" to "abcd" keeps 3 characters and their 4 boundaries and measures one
        // more. Another font or size makes the old widths useless, so nothing is kept then.
        if (!boundaries_.empty() && fontPath == measuredFont_ && fontSize_ == measuredSize_) {
            while (kept < line.size() && kept < display_.size() && count + 1 < boundaries_.size()) {
                const std::size_t n = utf8::charLength(line, kept);
                if (n != utf8::charLength(display_, kept) || line.compare(kept, n, display_, kept, n) != 0) {
                    break;
                }
                kept += n;
                ++count;
            }
        }
        display_ = std::move(line);
        measuredFont_ = fontPath;
        measuredSize_ = fontSize_;
        // There is one more boundary than there are characters: entry 0 is the start of the line
        // and the last entry its total width. An empty line still has the single entry 0, which
        // the code below relies on when it calls back().
        boundaries_.resize(count + 1);
        boundaries_[0] = 0.0f;
        for (std::size_t i = kept; i < display_.size();) {
            const std::size_t n = utf8::charLength(display_, i);
            const float width =
                ++count <= kExactPrefixChars
                    ? fonts.lineWidth(display_.substr(0, i + n), fontPath, fontSize_, false)
                    : boundaries_.back() + fonts.lineWidth(display_.substr(i, n), fontPath, fontSize_, false);
            // Boundaries must not decrease, even where kerning makes a longer prefix narrower: the
            // search for the visible characters stops at the first one that does not qualify.
            boundaries_.push_back(std::max(boundaries_.back(), width));
            i += n;
        }
        lineHeight_ = fonts.lineHeight(fontPath, fontSize_);
    }

    // Scroll just enough to bring the caret inside; never past the end of the text.
    const Size size = getContentSize();
    const float total = boundaries_.back();
    const float caretX = boundaries_[std::min(caretDisplayIndex(), boundaries_.size() - 1)];
    // A line that fits drops any earlier scroll, so that deleting text brings its start back into
    // view.
    if (size.width <= 0 || total + kCaretWidth <= size.width) {
        scroll_ = 0;
    } else {
        if (caretX < scroll_) {
            scroll_ = caretX;
        }
        // At width 100, with 150 of text, the caret at its end and no scroll, this gives 150 + 2 -
        // 100 = 52, which is also the largest scroll the clamp allows. After a deletion the clamp
        // pulls the scroll back, so no gap opens behind the text.
        if (caretX + kCaretWidth > scroll_ + size.width) {
            scroll_ = caretX + kCaretWidth - size.width;
        }
        scroll_ = std::clamp(scroll_, 0.0f, total + kCaretWidth - size.width);
    }

    label_->setSystemFontName(fontName_);
    label_->setSystemFontSize(fontSize_);
    // Horizontal placing is done by labelX_, whatever hAlign_ says: the label may hold just a
    // slice of the line, and aligning that slice by itself would shift it.
    label_->setHorizontalAlignment(TextHAlignment::Left);
    label_->setVerticalAlignment(TextVAlignment::Center);
    label_->setDimensions(0, size.height);
    // display_ includes the composition, so the placeholder goes as soon as composing starts,
    // while text_ is still empty.
    if (display_.empty()) {
        const float width = fonts.lineWidth(placeholder_, fontPath, fontSize_, false);
        label_->setString(placeholder_);
        label_->setTextColor(placeholderColor_);
        labelX_ = hAlign_ == TextHAlignment::Center  ? (size.width - width) / 2
                  : hAlign_ == TextHAlignment::Right ? size.width - width
                                                     : 0.0f;
    } else {
        // Only the characters inside the widget are drawn: a long line would not fit one text picture.
        const float origin = originX();
        const std::size_t n = boundaries_.size() - 1;
        std::size_t first = 0;
        std::size_t last = n;
        // A widget that has no size yet draws its whole text, unclipped, as a plain label would.
        const bool sized = size.width > 0 && size.height > 0;
        // With 30 characters of 10 points, width 100 and scroll 52, the first five end at or
        // before the left edge and those from 160 on start beyond the right one. Characters 5 to
        // 15 remain, and labelX_ becomes -52 + 50 = -2, so the sixth is cut by the clip in draw().
        while (sized && first < n && origin + boundaries_[first + 1] <= 0) {
            ++first;
        }
        while (sized && last > first && origin + boundaries_[last - 1] >= size.width) {
            --last;
        }
        const std::size_t from = offsetOfChar(display_, first);
        const std::size_t to = offsetOfChar(display_, last);
        label_->setString(display_.substr(from, to - from));
        label_->setTextColor(textColor_);
        labelX_ = origin + boundaries_[first];
    }
    markSceneChanged();
    // The caret may have moved on screen through text, scroll, font or size, so the text input is
    // told after each layout while it serves this widget.
    if (isAttached()) {
        Director::getInstance()->getTextInput()->caretMoved();
    }
}

void TextEntry::setString(const std::string& text)
{
    std::string clean = withoutLineBreaks(text);
    // Cuts by characters, not bytes, so a multi-byte character is kept or dropped whole. No
    // onTextChanged follows: that hook reports edits by the user, not texts set from code.
    if (maxLength_ > 0 && utf8::count(clean) > static_cast<std::size_t>(maxLength_)) {
        clean = utf8::prefix(clean, static_cast<std::size_t>(maxLength_));
    }
    text_ = std::move(clean);
    caret_ = anchor_ = text_.size();
    refresh();
}

void TextEntry::setPlaceHolder(const std::string& text)
{
    placeholder_ = text;
    refresh();
}

void TextEntry::setPlaceHolderColor(const Color4B& color)
{
    placeholderColor_ = color;
    refresh();
}

void TextEntry::setTextColor(const Color4B& color)
{
    textColor_ = color;
    refresh();
}

void TextEntry::setFontSize(float size)
{
    if (size > 0) {
        fontSize_ = size;
        refresh();
    }
}

void TextEntry::setFontName(const std::string& name)
{
    fontName_ = name;
    refresh();
}

void TextEntry::setMaxLength(int characters)
{
    maxLength_ = characters;
    // Goes through setString only when the text is too long, as that also moves the caret to the
    // end and drops the selection.
    if (maxLength_ > 0 && utf8::count(text_) > static_cast<std::size_t>(maxLength_)) {
        setString(text_);
    }
}

void TextEntry::setPasswordEnabled(bool enabled)
{
    password_ = enabled;
    refresh();
}

void TextEntry::setTextHorizontalAlignment(TextHAlignment align)
{
    hAlign_ = align;
    refresh();
}

std::size_t TextEntry::getCaretIndex() const
{
    return utf8::count(std::string_view(text_).substr(0, caret_));
}

std::pair<std::size_t, std::size_t> TextEntry::getSelection() const
{
    const std::string_view text(text_);
    // The caret can stand on either side of the anchor, depending on the direction of selecting;
    // min and max put the pair in text order.
    return {utf8::count(text.substr(0, std::min(caret_, anchor_))),
            utf8::count(text.substr(0, std::max(caret_, anchor_)))};
}

std::string TextEntry::getSelectedText() const
{
    const std::size_t from = std::min(caret_, anchor_);
    return text_.substr(from, std::max(caret_, anchor_) - from);
}

void TextEntry::setCaretIndex(std::size_t index)
{
    caret_ = anchor_ = offsetOfChar(text_, index);
    caretChanged();
}

void TextEntry::setSelection(std::size_t first, std::size_t last)
{
    anchor_ = offsetOfChar(text_, first);
    caret_ = offsetOfChar(text_, last);
    caretChanged();
}

void TextEntry::selectAll()
{
    anchor_ = 0;
    caret_ = text_.size();
    caretChanged();
}

bool TextEntry::isCaretShown() const
{
    return caretOn_ && isAttached();
}

void TextEntry::attachWithIME()
{
    if (isAttached()) {
        return;
    }
    Director::getInstance()->getTextInput()->attach(this);
    // Attaching may not succeed, so the focus is asked for again before the caret starts and the
    // subclass hears of it.
    if (!isAttached()) {
        return;
    }
    restartBlink();
    refresh();
    onAttached();
}

void TextEntry::detachWithIME()
{
    Director::getInstance()->getTextInput()->detach(this);
}

void TextEntry::setEnabled(bool enabled)
{
    Widget::setEnabled(enabled);
    if (!enabled && isAttached()) {
        // The composition, selection and blink are reset in didDetach, not here.
        detachWithIME();
    }
}

bool TextEntry::isAttached() const
{
    return Director::getInstance()->getTextInput()->client() == this;
}

bool TextEntry::replaceSelection(const std::string& add)
{
    std::string clean = cleanTyped(add);
    // An empty `add` is a request to delete the selection and goes on; an `add` that held nothing
    // but dropped characters must not delete anything.
    if (clean.empty() && !add.empty()) {
        return false; // nothing typeable came: the selection stays
    }
    const std::size_t from = std::min(caret_, anchor_);
    const std::size_t to = std::max(caret_, anchor_);
    if (maxLength_ > 0) {
        // The selected characters make room for the new ones: with a limit of 10, a text of 8 and
        // 3 selected, 5 are kept and 5 may come in. The comparison before the subtraction stops
        // the unsigned value from wrapping when no room is left.
        const std::size_t kept = utf8::count(text_) - utf8::count(std::string_view(text_).substr(from, to - from));
        const auto limit = static_cast<std::size_t>(maxLength_);
        clean = utf8::prefix(clean, kept >= limit ? 0 : limit - kept);
    }
    // Nothing to insert and nothing to remove. With a selection the call goes on even when `clean`
    // is empty, and the selection is deleted.
    if (clean.empty() && from == to) {
        return false;
    }
    text_.replace(from, to - from, clean);
    caret_ = anchor_ = from + clean.size();
    return true;
}

void TextEntry::insertText(const std::string& utf8)
{
    // A commit ends the composition it came from.
    composition_.clear();
    compositionCursor_ = 0;
    // The result is stored because the layout must be renewed either way, to take the composition
    // off the line, while the hook runs just for a real change and after that layout.
    const bool changed = replaceSelection(utf8);
    caretChanged();
    if (changed) {
        onTextChanged(true);
    }
}

void TextEntry::deleteBackward()
{
    if (!composition_.empty()) {
        return; // the input method edits its own composition
    }
    bool changed = false;
    if (hasSelection()) {
        changed = replaceSelection("");
    } else if (caret_ > 0) {
        // Removes the bytes back to the previous boundary, so a multi-byte character goes as a
        // whole.
        const std::size_t from = previousBoundary(text_, caret_);
        text_.erase(from, caret_ - from);
        caret_ = anchor_ = from;
        changed = true;
    }
    if (changed) {
        caretChanged();
        onTextChanged(false);
    }
}

bool TextEntry::deleteForward()
{
    if (hasSelection()) {
        replaceSelection("");
    } else if (caret_ < text_.size()) {
        text_.erase(caret_, utf8::charLength(text_, caret_));
        anchor_ = caret_;
    } else {
        return false;
    }
    caretChanged();
    onTextChanged(false);
    return true;
}

void TextEntry::moveCaret(std::size_t offset, bool extend)
{
    caret_ = offset;
    // When extending, the anchor stays behind and the stretch between it and the caret is the
    // selection.
    if (!extend) {
        anchor_ = offset;
    }
    caretChanged();
}

bool TextEntry::editKey(EditKey key, bool extend)
{
    if (!composition_.empty()) {
        return false; // the input method owns the keys while it composes
    }
    const std::size_t from = std::min(caret_, anchor_);
    const std::size_t to = std::max(caret_, anchor_);
    switch (key) {
    case EditKey::Delete:
        return deleteForward();
    case EditKey::Backspace: {
        // deleteBackward() returns nothing, so the texts are compared to tell whether the key did
        // something, for instance not at the start of the text.
        const std::string before = text_;
        deleteBackward();
        return text_ != before;
    }
    case EditKey::Left:
        // Without Shift, an arrow closes the selection at its own side and goes no further: with
        // characters 2 to 5 selected, Left puts the caret at 2 and Right at 5.
        if (!extend && hasSelection()) {
            moveCaret(from, false);
            return true;
        }
        if (caret_ == 0) {
            return false;
        }
        moveCaret(previousBoundary(text_, caret_), extend);
        return true;
    case EditKey::Right:
        if (!extend && hasSelection()) {
            moveCaret(to, false);
            return true;
        }
        if (caret_ >= text_.size()) {
            return false;
        }
        moveCaret(caret_ + utf8::charLength(text_, caret_), extend);
        return true;
    case EditKey::Home:
        moveCaret(0, extend);
        return true;
    case EditKey::End:
        moveCaret(text_.size(), extend);
        return true;
    case EditKey::SelectAll:
        selectAll();
        return !text_.empty();
    case EditKey::Copy:
    case EditKey::Cut:
        // A password never leaves the box.
        if (password_ || !hasSelection()) {
            return false;
        }
        // Copied before the cut below, which removes the selected text and collapses the
        // selection.
        Director::getInstance()->getTextInput()->clipboard().setText(getSelectedText());
        if (key == EditKey::Cut) {
            replaceSelection("");
            caretChanged();
            onTextChanged(false);
        }
        return true;
    case EditKey::Paste: {
        const std::string pasted = Director::getInstance()->getTextInput()->clipboard().text();
        if (pasted.empty()) {
            return false; // an empty clipboard pastes nothing, over a selection too
        }
        const bool changed = replaceSelection(pasted);
        // Runs even when the paste was refused, by the limit for example, so the caret shows at
        // once.
        caretChanged();
        if (changed) {
            onTextChanged(true);
        }
        return changed;
    }
    case EditKey::Return:
        returnPressed();
        return true;
    }
    return false;
}

void TextEntry::setComposition(const std::string& utf8, std::size_t cursor)
{
    std::string clean = cleanTyped(utf8);
    // A repeated report leaves the layout and the blink phase alone.
    if (clean == composition_ && cursor == compositionCursor_) {
        return;
    }
    // The check for an empty composition_ limits this to the start of composing. The text is
    // already shortened when the hook hears of it, and later updates of the same composition
    // delete nothing more.
    if (!clean.empty() && composition_.empty() && hasSelection()) {
        // Composing over a selection replaces it, as typing would.
        replaceSelection("");
        onTextChanged(false);
    }
    composition_ = std::move(clean);
    // Counted against the cleaned text, which can be shorter than what the input method sent.
    compositionCursor_ = std::min(cursor, utf8::count(composition_));
    caretChanged();
}

void TextEntry::returnPressed()
{
    if (!composition_.empty()) {
        return; // the input method takes the return key to commit
    }
    // A handler behind onReturn may drop the last other reference to this widget; the local one
    // keeps it alive through detachWithIME(). The widget must therefore be owned by a shared
    // pointer.
    Ptr<Node> keep = shared_from_this();
    onReturn();
    detachWithIME();
}

void TextEntry::didDetach()
{
    // An unfinished composition goes with the focus (the input method drops it too).
    composition_.clear();
    compositionCursor_ = 0;
    // The selection collapses at the caret, so none is left over for the next focus. The hook
    // comes last and finds the composition gone and the layout renewed.
    anchor_ = caret_;
    stopBlink();
    refresh();
    onDetached();
}

void TextEntry::caretChanged()
{
    refresh();
    restartBlink();
}

void TextEntry::restartBlink()
{
    caretOn_ = true;
    markSceneChanged();
    // Outside the running scene no blink is scheduled; onEnter() starts it if the widget has the
    // focus by then.
    if (isAttached() && isRunning()) {
        // Scheduling again under the same key restarts the phase: the caret stays visible while one types.
        schedule(
            [this](float) {
                caretOn_ = !caretOn_;
                markSceneChanged();
            },
            kBlinkSeconds, kBlinkKey);
    }
}

void TextEntry::stopBlink()
{
    caretOn_ = false;
    unschedule(kBlinkKey);
    markSceneChanged();
}

void TextEntry::onEnter()
{
    Widget::onEnter();
    if (isAttached()) {
        restartBlink();
    }
}

void TextEntry::onExit()
{
    // Gives up the focus while the base class has not yet left the scene. stopBlink() follows in
    // any case and removes the scheduled callback, which holds a plain `this`.
    if (isAttached()) {
        detachWithIME();
    }
    stopBlink();
    Widget::onExit();
}

Rect TextEntry::caretRect() const
{
    const float index = boundaries_.empty() ? 0.0f : boundaries_[std::min(caretDisplayIndex(), boundaries_.size() - 1)];
    const float x = originX() + index;
    const float y = (getContentSize().height - lineHeight_) / 2;
    // Two opposite corners are converted and then ordered, so a mirrored widget still yields a
    // rectangle with positive width and height.
    const Vec2 a = convertToWorldSpace({x, y});
    const Vec2 b = convertToWorldSpace({x + kCaretWidth, y + lineHeight_});
    return Rect(std::min(a.x, b.x), std::min(a.y, b.y), std::abs(b.x - a.x), std::abs(b.y - a.y));
}

std::size_t TextEntry::offsetAt(const Vec2& world) const
{
    const float x = convertToNodeSpace(world).x - originX();
    std::size_t best = 0;
    for (std::size_t k = 1; k < boundaries_.size(); ++k) {
        // Picks the nearest boundary, and the earlier one on a tie: between boundaries 10 and 20,
        // x = 14 and x = 15 both give 10, x = 16 gives 20. A point left of the text gives its
        // start, one to the right its end.
        if (std::abs(boundaries_[k] - x) < std::abs(boundaries_[best] - x)) {
            best = k;
        }
    }
    // Without a composition the displayed characters are the text's, one for one (marks included).
    return offsetOfChar(text_, best);
}

bool TextEntry::onTouchBegan(Touch* touch)
{
    if (!Widget::onTouchBegan(touch)) {
        return false;
    }
    // While composing, a press leaves the caret alone: the composition is drawn at the caret, and
    // offsetAt() would count its characters as part of the text.
    pressedWhileAttached_ = isAttached() && composition_.empty();
    if (pressedWhileAttached_) {
        moveCaret(offsetAt(touch->getLocation()), false);
    }
    return true;
}

void TextEntry::onTouchMoved(Touch* touch)
{
    Widget::onTouchMoved(touch);
    if (const ScrollView* scroll = scrollParent(); scroll != nullptr && scroll->isDragging()) {
        pressedWhileAttached_ = false; // the drag scrolls the view around the box: it selects nothing
    }
    if (pressedWhileAttached_ && isAttached() && composition_.empty()) {
        const std::size_t offset = offsetAt(touch->getLocation());
        // Small moves within the same character are ignored; otherwise each would lay out the line
        // again and restart the blink. The anchor stays where the press put it.
        if (offset != caret_) {
            moveCaret(offset, true);
        }
    }
}

void TextEntry::releaseUpEvent()
{
    Widget::releaseUpEvent();
    const bool wasAttached = pressedWhileAttached_;
    pressedWhileAttached_ = false;
    // A press that began with the focus does not take it back if it was lost before the release,
    // through the return key for example.
    if (isEnabled() && isTouchEnabled() && !wasAttached && !isAttached()) {
        attachWithIME();
        if (isAttached()) {
            moveCaret(offsetAt(getTouchEndPosition()), false);
        }
    }
}

void TextEntry::draw(DrawListBuilder& builder, const VisitState& state)
{
    if (!label_) {
        return;
    }
    const VisitState shown = dimmed(state);
    const Size& size = getContentSize();
    const float origin = originX();
    const float y = (size.height - lineHeight_) / 2;
    auto xOf = [this, origin](std::size_t index) {
        // The index is clamped to the last boundary, so a position past the line lands at its end
        // instead of outside the vector.
        return origin + boundaries_[std::min(index, boundaries_.size() - 1)];
    };
    const bool clip = size.width > 0 && size.height > 0;
    // Without a size there is nothing to clip to and the whole text is drawn; the pop at the end
    // tests the same flag, which keeps push and pop paired.
    if (clip) {
        builder.pushClipQuad(Rect(0, 0, size.width, size.height), shown);
    }
    const bool attached = isAttached();
    // Drawn before the label so that the text lies over the highlight. Hidden while composing, as
    // the indices of getSelection() count text_ and not the line with the composition in it.
    if (attached && hasSelection() && composition_.empty()) {
        const auto [first, last] = getSelection();
        builder.addSolidQuad(Rect(xOf(first), y, xOf(last) - xOf(first), lineHeight_), kSelectionColor, shown);
    }
    VisitState text = shown;
    // Multiplied on the right, so the shift is in the widget's own coordinates and follows its
    // scale and rotation.
    text.world = shown.world * AffineTransform::translation(labelX_, 0);
    label_->draw(builder, text);
    if (!composition_.empty()) {
        // The composition begins at the caret's index in text_, and its characters follow directly
        // in display_. The underline is 1.5 thick at font size 24 and never below 1.
        const std::size_t start = getCaretIndex();
        const float x0 = xOf(start);
        const float x1 = xOf(start + utf8::count(composition_));
        const float thickness = std::max(1.0f, fontSize_ / 16);
        builder.addSolidQuad(Rect(x0, y, x1 - x0, thickness), textColor_, shown);
    }
    if (attached && caretOn_) {
        builder.addSolidQuad(Rect(xOf(caretDisplayIndex()), y, kCaretWidth, lineHeight_), textColor_, shown);
    }
    if (clip) {
        builder.popClip();
    }
}

void TextEntry::copyEntryProperties(const TextEntry& s)
{
    placeholder_ = s.placeholder_;
    placeholderColor_ = s.placeholderColor_;
    textColor_ = s.textColor_;
    fontSize_ = s.fontSize_;
    fontName_ = s.fontName_;
    maxLength_ = s.maxLength_;
    password_ = s.password_;
    hAlign_ = s.hAlign_;
    text_ = s.text_;
    // The copy starts with its caret at the end and nothing selected; focus and composition stay
    // with the source. Fields are assigned directly rather than through the setters, so the line
    // is laid out once.
    caret_ = anchor_ = text_.size();
    refresh();
}

} // namespace engine::ui
