#pragma once

#include "platform/ui/messageservice.h"

namespace ui {

// The real dialogs: message boxes with the caller's button texts, the input and file dialogs,
// and a small list to pick a printer. Each is modal over the active window.
class QtMessageService final : public MessageService {
public:
    QtMessageService() = default;

    void notice(const QString& caption, const QString& text) override;
    void error(const QString& caption, const QString& text) override;
    int choose(const QString& caption, const QString& text, const QStringList& buttons,
               int defaultIndex, int escapeIndex) override;
    std::optional<QString> requestText(const QString& caption, const QString& prompt,
                                       const QString& initial) override;
    std::optional<QString> openFileName(const QString& caption, const QString& folder,
                                        const QString& filter) override;
    std::optional<QString> saveFileName(const QString& caption, const QString& folder,
                                        const QString& filter) override;
    std::optional<QString> folderName(const QString& caption, const QString& folder) override;
    std::optional<QString> choosePrinter(const QStringList& printers,
                                         const QString& current) override;
    void showDialog(QDialog& dialog, const QString& caption, const QString& text) override;
    int runDialog(QDialog& dialog, const QString& caption, const QString& text,
                  const QStringList& answers) override;
};

}  // namespace ui
