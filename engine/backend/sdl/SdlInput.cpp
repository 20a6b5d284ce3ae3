// The SDL backend's input besides the mouse buttons: keys, typed text, the input method, the wheel and the
// clipboard (see SdlBackend.h). Kept apart from the window and its drawing.

#include "engine/backend/sdl/SdlBackend.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/Director.h"
#include "engine/EventDispatcher.h"
#include "engine/TextInput.h"

namespace engine {

namespace {

// The desktop's clipboard. SDL keeps the text itself where the video driver has no clipboard.
class SdlClipboard final : public Clipboard
{
public:
    std::string text() const override
    {
        if (SDL_HasClipboardText() != SDL_TRUE) {
            return {};
        }
        char* text = SDL_GetClipboardText();
        if (text == nullptr) {
            return {};
        }
        std::string copy(text);
        SDL_free(text);
        return copy;
    }
    void setText(const std::string& utf8) override { SDL_SetClipboardText(utf8.c_str()); }
};

KeyCode keyOf(SDL_Keycode key)
{
    switch (key) {
    case SDLK_ESCAPE:
    case SDLK_AC_BACK:
        return KeyCode::Back;
    case SDLK_MENU:
        return KeyCode::Menu;
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
        return KeyCode::Enter;
    case SDLK_BACKSPACE:
        return KeyCode::Backspace;
    case SDLK_DELETE:
        return KeyCode::Delete;
    case SDLK_TAB:
        return KeyCode::Tab;
    case SDLK_LEFT:
        return KeyCode::Left;
    case SDLK_RIGHT:
        return KeyCode::Right;
    case SDLK_UP:
        return KeyCode::Up;
    case SDLK_DOWN:
        return KeyCode::Down;
    case SDLK_HOME:
        return KeyCode::Home;
    case SDLK_END:
        return KeyCode::End;
    default:
        return KeyCode::Other;
    }
}

// The editing key a key press stands for; false for keys that edit nothing. Ctrl (Cmd on a Mac keyboard) with
// A, C, X, V and the older Ctrl/Shift+Insert and Shift+Delete forms.
bool editKeyOf(const SDL_Keysym& key, EditKey& out)
{
    const bool command = (key.mod & (KMOD_CTRL | KMOD_GUI)) != 0;
    const bool shift = (key.mod & KMOD_SHIFT) != 0;
    switch (key.sym) {
    case SDLK_BACKSPACE:
        out = EditKey::Backspace;
        return true;
    case SDLK_DELETE:
        out = shift ? EditKey::Cut : EditKey::Delete;
        return true;
    case SDLK_LEFT:
        out = EditKey::Left;
        return true;
    case SDLK_RIGHT:
        out = EditKey::Right;
        return true;
    case SDLK_HOME:
        out = EditKey::Home;
        return true;
    case SDLK_END:
        out = EditKey::End;
        return true;
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
        out = EditKey::Return;
        return true;
    case SDLK_INSERT:
        if (command || shift) {
            out = command ? EditKey::Copy : EditKey::Paste;
            return true;
        }
        return false;
    case SDLK_a:
    case SDLK_c:
    case SDLK_x:
    case SDLK_v:
        if (!command) {
            return false;
        }
        out = key.sym == SDLK_a   ? EditKey::SelectAll
              : key.sym == SDLK_c ? EditKey::Copy
              : key.sym == SDLK_x ? EditKey::Cut
                                  : EditKey::Paste;
        return true;
    default:
        return false;
    }
}

} // namespace

void SdlBackend::setUpInput()
{
    clipboard_ = std::make_unique<SdlClipboard>();
    // Long compositions (a whole Chinese phrase) arrive whole rather than cut at 32 bytes.
    SDL_SetHint(SDL_HINT_IME_SUPPORT_EXTENDED_TEXT, "1");
    // SDL starts with text input on; it stays off until a text widget takes the focus, so that no input method
    // pops up over the table and keys reach the screens as keys.
    SDL_StopTextInput();
}

Clipboard& SdlBackend::clipboard()
{
    if (!clipboard_) {
        return Backend::clipboard();
    }
    return *clipboard_;
}

void SdlBackend::startTextInput(const Rect& caret)
{
    setTextInputRect(caret);
    SDL_StartTextInput();
}

void SdlBackend::setTextInputRect(const Rect& caret)
{
    // Design points to window coordinates: the inverse of the mapping the mouse goes through (it is axis-aligned
    // and linear), read off two points so that it follows however the window shows the picture.
    float ax = 0, ay = 0, bx = 0, by = 0;
    constexpr int kSpan = 1000;
    if (!toDesign(0, 0, ax, ay) || !toDesign(kSpan, kSpan, bx, by) || bx == ax || by == ay) {
        return;
    }
    const float perX = (bx - ax) / kSpan;
    const float perY = (by - ay) / kSpan;
    const float x0 = (caret.minX() - ax) / perX;
    const float x1 = (caret.maxX() - ax) / perX;
    const float y0 = (caret.minY() - ay) / perY;
    const float y1 = (caret.maxY() - ay) / perY;
    SDL_Rect rect{static_cast<int>(std::floor(std::min(x0, x1))), static_cast<int>(std::floor(std::min(y0, y1))),
                  std::max(1, static_cast<int>(std::ceil(std::abs(x1 - x0)))),
                  std::max(1, static_cast<int>(std::ceil(std::abs(y1 - y0))))};
    SDL_SetTextInputRect(&rect);
}

void SdlBackend::stopTextInput()
{
    SDL_StopTextInput();
}

void SdlBackend::handleInput(const SDL_Event& event)
{
    Director* director = Director::getInstance();
    EventDispatcher* events = director->getEventDispatcher();
    TextInput* text = director->getTextInput();
    switch (event.type) {
    case SDL_KEYDOWN: {
        EditKey key{};
        if (editKeyOf(event.key.keysym, key)) {
            text->editKey(key, (event.key.keysym.mod & KMOD_SHIFT) != 0);
        }
        events->dispatchKey(keyOf(event.key.keysym.sym), true);
        break;
    }
    case SDL_KEYUP:
        events->dispatchKey(keyOf(event.key.keysym.sym), false);
        break;
    case SDL_TEXTINPUT:
        text->insertText(event.text.text);
        break;
    case SDL_TEXTEDITING:
        text->setComposition(event.edit.text, static_cast<std::size_t>(std::max(0, event.edit.start)));
        break;
    case SDL_TEXTEDITING_EXT:
        // The text of this event is ours to free.
        text->setComposition(event.editExt.text != nullptr ? event.editExt.text : "",
                             static_cast<std::size_t>(std::max(0, event.editExt.start)));
        SDL_free(event.editExt.text);
        break;
    case SDL_MOUSEWHEEL: {
        const int px = event.wheel.mouseX;
        const int py = event.wheel.mouseY;
        // Fractions of a notch from a touchpad; whole notches where the sender filled only those.
        float dx = event.wheel.preciseX != 0 ? event.wheel.preciseX : static_cast<float>(event.wheel.x);
        float dy = event.wheel.preciseY != 0 ? event.wheel.preciseY : static_cast<float>(event.wheel.y);
        if (event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) {
            dx = -dx;
            dy = -dy;
        }
        float x = 0, y = 0;
        if ((dx != 0 || dy != 0) && toDesign(px, py, x, y)) {
            events->dispatchMouseScroll({x, y}, {dx, dy});
        }
        break;
    }
    default:
        break;
    }
}

} // namespace engine
