/*
 * Routes text and editing keys to the one attached client and keeps the backend's input method in
 * step with it. Both pointers are borrowed, and either may be null.
 */
#include "engine/TextInput.h"

#include "engine/Backend.h"

namespace engine {

void TextInput::attach(TextInputClient* client)
{
    if (client_ == client) {
        return;
    }
    TextInputClient* old = client_;
    // The new client is in place before the old one hears of it, so a detach() from inside
    // didDetach() finds another client and does nothing.
    client_ = client;
    if (old != nullptr) {
        old->didDetach();
    }
    // didDetach() may itself have moved the focus; that inner call has already told the backend,
    // so this one must not override it.
    if (backend_ != nullptr && client_ == client) {
        if (client_ != nullptr) {
            backend_->startTextInput(client_->caretRect());
        } else {
            backend_->stopTextInput();
        }
    }
}

void TextInput::detach(TextInputClient* client)
{
    // A client that has already lost the focus cannot close the input of its successor.
    if (client_ != client || client == nullptr) {
        return;
    }
    client_ = nullptr;
    // The input method closes first, so that a composition it cancels finds no client to reach.
    if (backend_ != nullptr) {
        backend_->stopTextInput();
    }
    client->didDetach();
}

void TextInput::insertText(const std::string& utf8)
{
    // Empty text is dropped here but passed on by setComposition(), where it ends the composition.
    if (client_ != nullptr && !utf8.empty()) {
        client_->insertText(utf8);
    }
}

void TextInput::deleteBackward()
{
    if (client_ != nullptr) {
        client_->deleteBackward();
    }
}

void TextInput::returnPressed()
{
    if (client_ != nullptr) {
        client_->returnPressed();
    }
}

void TextInput::setComposition(const std::string& utf8, std::size_t cursor)
{
    if (client_ != nullptr) {
        client_->setComposition(utf8, cursor);
    }
}

bool TextInput::editKey(EditKey key, bool extend)
{
    if (client_ == nullptr) {
        return false;
    }
    switch (key) {
    case EditKey::Backspace:
        client_->deleteBackward();
        return true;
    case EditKey::Return:
        client_->returnPressed();
        return true;
    default:
        return client_->editKey(key, extend);
    }
}

void TextInput::caretMoved()
{
    if (client_ != nullptr && backend_ != nullptr) {
        backend_->setTextInputRect(client_->caretRect());
    }
}

Clipboard& TextInput::clipboard()
{
    return backend_ != nullptr ? backend_->clipboard() : fallbackClipboard_;
}

// The client stays attached across the change: its input closes on the old backend and opens on
// the new one.
void TextInput::setBackend(Backend* backend)
{
    if (backend_ == backend) {
        return;
    }
    if (backend_ != nullptr && client_ != nullptr) {
        backend_->stopTextInput();
    }
    backend_ = backend;
    if (backend_ != nullptr && client_ != nullptr) {
        backend_->startTextInput(client_->caretRect());
    }
}

} // namespace engine
