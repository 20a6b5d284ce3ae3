#include "engine/TextInput.h"

namespace engine {

void TextInput::attach(TextInputClient* client)
{
    if (client_ == client) {
        return;
    }
    TextInputClient* old = client_;
    client_ = client;
    if (old != nullptr) {
        old->didDetach();
    }
}

void TextInput::detach(TextInputClient* client)
{
    if (client_ != client || client == nullptr) {
        return;
    }
    client_ = nullptr;
    client->didDetach();
}

void TextInput::insertText(const std::string& utf8)
{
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

} // namespace engine
