#pragma once

#include <QDialog>
#include <QStringList>

class QLabel;
class QTextBrowser;

// A small window that shows a read-only help text under a title. The caller sets its size,
// caption, title (PanelTitulo) and lines (EstablecerLineas, with TextoAyuda's font), shows it
// modally and frees it. Web links in the text can be clicked; Esc closes the window wherever the
// focus is.
class TFormAyudaRapida : public QDialog {
    Q_OBJECT

public:
    explicit TFormAyudaRapida(QWidget* parent = nullptr);
    ~TFormAyudaRapida() override;

    QLabel* PanelTitulo = nullptr;
    QTextBrowser* TextoAyuda = nullptr;

    // The text, one entry a line. Words that begin with "http://", "https://" or "www." become
    // links; a click hands the link's text to ui::openLink.
    void EstablecerLineas(const QStringList& Lineas);
    QStringList Lineas() const { return lineas_; }
    // The links of the text, in order.
    QStringList Enlaces() const { return enlaces_; }

    // Shows the window modally through the message service, centred on the screen.
    void Mostrar();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void TextoAyudaEnlace(const QUrl& Enlace);

    QStringList lineas_;
    QStringList enlaces_;
};
