#pragma once

#include "platform/ui/messageservice.h"
#include "platform/ui/scriptedmessageservice.h"

#include <QStringList>

#include <deque>
#include <functional>

class QDialog;

namespace testsupport {

// A message service that passes every call to another; a test overrides the calls it watches
// or answers itself.
class MensajesDelegados : public ui::MessageService {
public:
    explicit MensajesDelegados(ui::MessageService& Otro) : otro_(Otro) {}

    void notice(const QString& c, const QString& t) override { otro_.notice(c, t); }
    void error(const QString& c, const QString& t) override { otro_.error(c, t); }
    int choose(const QString& c, const QString& t, const QStringList& b, int d, int e) override {
        return otro_.choose(c, t, b, d, e);
    }
    std::optional<QString> requestText(const QString& c, const QString& p,
                                       const QString& i) override {
        return otro_.requestText(c, p, i);
    }
    std::optional<QString> openFileName(const QString& c, const QString& f,
                                        const QString& x) override {
        return otro_.openFileName(c, f, x);
    }
    std::optional<QString> saveFileName(const QString& c, const QString& f,
                                        const QString& x) override {
        return otro_.saveFileName(c, f, x);
    }
    std::optional<QString> folderName(const QString& c, const QString& f) override {
        return otro_.folderName(c, f);
    }
    std::optional<QString> choosePrinter(const QStringList& p, const QString& a) override {
        return otro_.choosePrinter(p, a);
    }
    void showDialog(QDialog& d, const QString& c, const QString& t) override {
        otro_.showDialog(d, c, t);
    }
    int runDialog(QDialog& d, const QString& c, const QString& t, const QStringList& r) override {
        return otro_.runDialog(d, c, t, r);
    }

private:
    ui::MessageService& otro_;
};

// The scripted answers for every question and notice, but the program's dialogs run for real
// (modal, offscreen): each one takes the next action given, which drives it as the clerk does
// (clicks and keys) and ends it with one of its buttons. A dialog with no action left takes a
// scripted answer instead; one its action left open is closed, so a failed step never hangs.
class DialogosReales final : public MensajesDelegados {
public:
    explicit DialogosReales(ui::ScriptedMessageService& Guion) : MensajesDelegados(Guion) {}

    void siguiente(std::function<void(QDialog&)> Accion) { acciones_.push_back(std::move(Accion)); }
    bool pendientes() const { return !acciones_.empty(); }
    // The titles of the dialogs run for real, in order.
    const QStringList& mostrados() const { return mostrados_; }

    int runDialog(QDialog& Dialogo, const QString& Titulo, const QString& Texto,
                  const QStringList& Respuestas) override;

private:
    std::deque<std::function<void(QDialog&)>> acciones_;
    QStringList mostrados_;
};

}  // namespace testsupport
