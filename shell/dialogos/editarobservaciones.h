#pragma once

#include <QDialog>
#include <QString>

class QPlainTextEdit;

// A memo dialog, 500 x 250: a long text edited in a memo, "&Aceptar" takes it. "Editar
// Observaciones" for the observations of the current template; other captions for other texts.
class TFormEditarObservaciones : public QDialog {
public:
    explicit TFormEditarObservaciones(
        const QString& Texto, QWidget* parent = nullptr,
        const QString& Titulo = QStringLiteral("Editar Observaciones"));
    QString Texto() const;
    QPlainTextEdit* Memo;
};
