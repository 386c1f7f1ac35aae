#include "platform/ui/messageservice.h"

#include "platform/ui/headless.h"
#include "platform/ui/qtmessageservice.h"
#include "platform/ui/scriptedmessageservice.h"

#include <memory>

namespace ui {
namespace {

MessageService* current = nullptr;

MessageService& defaultService() {
    // Decided once, on first use: the environment of a run does not change halfway.
    static const std::unique_ptr<MessageService> service = []() -> std::unique_ptr<MessageService> {
        if (headless()) {
            auto scripted = ScriptedMessageService::fromFile(headlessAnswersFile());
            scripted->setEcho(true);
            return scripted;
        }
        return std::make_unique<QtMessageService>();
    }();
    return *service;
}

}  // namespace

bool MessageService::question(const QString& caption, const QString& text, const QString& yes,
                              const QString& no) {
    return choose(caption, text, {yes, no}, 0, 1) == 0;
}

MessageService& messages() {
    return current ? *current : defaultService();
}

void setMessages(MessageService* service) {
    current = service;
}

ScopedMessages::ScopedMessages(MessageService& service) : previous_(current) {
    current = &service;
}

ScopedMessages::~ScopedMessages() {
    current = previous_;
}

QString withLineFeeds(const QString& text) {
    QString out = text;
    out.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    out.replace(u'\r', u'\n');
    return out;
}

}  // namespace ui
