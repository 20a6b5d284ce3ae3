// Text boxes take texts from outside (a name the server sends, a paste, an input method's composition) and any
// sequence of editing keys and presses. Whatever the bytes: no crash, the caret and the selection stay inside the
// text, the maximum length holds, a password box never shows a byte of its text, and the caret
// of a box that scrolls stays inside the box.
//
// Input: a stream of operations, one byte of kind and a length-prefixed chunk where the kind takes a text.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "engine/Director.h"
#include "engine/Scene.h"
#include "engine/TextInput.h"
#include "engine/Utf8.h"
#include "engine/backend/headless/HeadlessApp.h"
#include "engine/ui/EditBox.h"

namespace {

struct Reader
{
    const std::uint8_t* data;
    std::size_t size;
    std::size_t at = 0;

    bool done() const { return at >= size; }
    std::uint8_t byte() { return at < size ? data[at++] : 0; }
    std::string chunk()
    {
        const std::size_t n = std::min<std::size_t>(byte() % 24, size - std::min(at, size));
        std::string out(reinterpret_cast<const char*>(data + at), n);
        at += n;
        return out;
    }
};

void check(bool ok)
{
    if (!ok) {
        __builtin_trap();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static auto* app = new engine::HeadlessApp();
    static engine::Ptr<engine::Scene> scene = [] {
        auto made = engine::Scene::create();
        app->director().runWithScene(made);
        return made;
    }();
    auto box = engine::ui::EditBox::create({160, 40});
    box->setAnchorPoint({0, 0});
    box->setPosition(100, 300);
    scene->addChild(box);
    box->attachWithIME();

    Reader in{data, size};
    int maxLength = 0;
    while (!in.done()) {
        const std::uint8_t kind = in.byte();
        switch (kind % 12) {
        case 0:
            app->typeText(in.chunk());
            break;
        case 1: {
            const std::string text = in.chunk();
            app->compose(text, in.byte());
            break;
        }
        case 2:
            app->pressEditKey(static_cast<engine::EditKey>(in.byte() % 11), (kind & 0x80) != 0);
            break;
        case 3:
            app->clipboard().setText(in.chunk());
            app->pressEditKey(engine::EditKey::Paste);
            break;
        case 4:
            box->setText(in.chunk());
            break;
        case 5:
            maxLength = in.byte() % 12;
            box->setMaxLength(maxLength);
            break;
        case 6:
            box->setInputFlag((kind & 0x80) != 0 ? engine::ui::EditBox::InputFlag::PASSWORD
                                                 : engine::ui::EditBox::InputFlag::SENSITIVE);
            break;
        case 7:
            app->tap({100.0f + static_cast<float>(in.byte()), 320});
            break;
        case 8:
            app->drag({100.0f + static_cast<float>(in.byte()), 320}, {100.0f + static_cast<float>(in.byte()), 320}, 3);
            break;
        case 9:
            box->setSelection(in.byte() % 40, in.byte() % 40);
            break;
        case 10:
            box->setTextHorizontalAlignment(static_cast<engine::TextHAlignment>(in.byte() % 3));
            break;
        default:
            app->runFrame();
            box->attachWithIME();
            break;
        }
        const std::string& text = box->getText();
        const std::size_t count = engine::utf8::count(text);
        check(box->getCaretIndex() <= count);
        const auto [first, last] = box->getSelection();
        check(first <= last && last <= count);
        if (maxLength > 0) {
            check(count <= static_cast<std::size_t>(maxLength));
        }
        if (box->isPasswordEnabled()) {
            check(box->getShownText().find_first_not_of('*') == std::string::npos ||
                  (text.empty() && box->getComposition().empty()));
        }
        if (box->isAttached() && box->getScrollOffset() > 0) {
            const engine::Rect caret = box->caretRect();
            check(caret.minX() >= 100 - 0.01f && caret.maxX() <= 260 + 0.01f);
        }
    }
    app->director().getDrawList();
    scene->removeChild(box.get());
    return 0;
}
