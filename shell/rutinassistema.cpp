/*
 * Serves the program's settings, version texts and help pages. Settings live in one ini file
 * beside the executable, opened anew for each read or write, so no values are kept in memory
 * between calls. Version texts are compiled in and given only for the running executable itself.
 * Showing help reads the chosen browser from the settings, storing a default the first time, and
 * then hands program and page to a replaceable opener.
 */
#include "shell/rutinassistema.h"

#include "platform/files/appfolder.h"
#include "platform/files/inifile.h"
#include "platform/ui/messageservice.h"
#include "shell/mensajes.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QFileInfo>
#include <QProcess>
#include <QUrl>

#include <cerrno>
#include <exception>

#ifndef RUVALO_FILE_VERSION
#define RUVALO_FILE_VERSION "0.0.0.0"
#endif
#ifndef RUVALO_COMMENTS
#define RUVALO_COMMENTS ""
#endif

namespace {

QString FicheroAjustes() { return files::besideExecutable(QStringLiteral("Ruvalo.ini")); }

// True means that the program was started or that the desktop took the request, not that the page
// was seen. The program runs detached, so it outlives this one.
bool AbrirPaginaPorDefecto(const QString& Programa, const QString& Pagina) {
    if (!Programa.isEmpty())
        return QProcess::startDetached(Programa, {Pagina}, files::applicationFolder());
    return QDesktopServices::openUrl(QUrl::fromLocalFile(Pagina));
}

// The one opener, returned by reference so that EstablecerAbridorAyuda can replace what
// MostrarAyuda calls.
AbridorPaginas& Abridor() {
    static AbridorPaginas Actual = &AbrirPaginaPorDefecto;
    return Actual;
}

// Stricter than toInt, which also takes a plus sign or surrounding blanks: "-15" passes, while
// "+5", " 5" and a lone "-" stay text.
bool EsEnteroDecimal(const QString& Texto) {
    if (Texto.isEmpty()) return false;
    qsizetype i = Texto.at(0) == u'-' ? 1 : 0;
    if (i == Texto.size()) return false;
    for (; i < Texto.size(); ++i)
        if (Texto.at(i) < u'0' || Texto.at(i) > u'9') return false;
    return true;
}

}  // namespace

void LeerInfoVersion(const QString& Fichero, const QString& Clave, QString& Valor) {
    Valor.clear();
    const QString Propio = QFileInfo(QCoreApplication::applicationFilePath()).canonicalFilePath();
    const QString Pedido = QFileInfo(Fichero).canonicalFilePath();
    // Canonical paths make links and relative spellings of the same file equal. A file that does
    // not exist gives an empty path and leaves Valor empty.
    if (Pedido.isEmpty() || Pedido != Propio) return;
    if (Clave == QLatin1String("FileVersion")) {
        Valor = QStringLiteral(RUVALO_FILE_VERSION);
    } else if (Clave == QLatin1String("Comments")) {
        Valor = QString::fromUtf8(RUVALO_COMMENTS);
    } else {
        const int Codigo = errno;
        ui::messages().notice(QStringLiteral("Transportes"),
                              QStringLiteral("No existe esa información en este ejecutable ") +
                                  QString::number(Codigo));
    }
}

QString TextoVersion() {
    const QString Ejecutable = QCoreApplication::applicationFilePath();
    QString Version, Comentarios;
    LeerInfoVersion(Ejecutable, QStringLiteral("FileVersion"), Version);
    LeerInfoVersion(Ejecutable, QStringLiteral("Comments"), Comentarios);
    return QStringLiteral("Versión : ") + Version + QStringLiteral(" - ") + Comentarios;
}

void LeerRegistro(const QString& Clave, const QString& Nombre, QVariant& Valor) {
    // Stays invalid when the key is missing, which is how MostrarAyuda tells a first run from a
    // stored 0.
    Valor = QVariant();
    const files::IniFile Ajustes(FicheroAjustes());
    if (!Ajustes.valueExists(Clave, Nombre)) return;
    const QString Texto = Ajustes.readString(Clave, Nombre);
    bool Correcto = false;
    // Digits too large for an int, such as 99999999999, make toInt fail and come back as text. A
    // text "007" made only of digits comes back as the integer 7.
    const int Entero = EsEnteroDecimal(Texto) ? Texto.toInt(&Correcto) : 0;
    Valor = Correcto ? QVariant(Entero) : QVariant(Texto);
}

void EscribirRegistro(const QString& Clave, const QString& Nombre, const QVariant& Valor,
                      int Tipo) {
    try {
        files::IniFile Ajustes(FicheroAjustes());
        // A type that is neither of the two writes nothing.
        if (Tipo == TipoRegistroEntero)
            Ajustes.writeInteger(Clave, Nombre, Valor.toInt());
        else if (Tipo == TipoRegistroTexto)
            Ajustes.writeString(Clave, Nombre, Valor.toString());
    } catch (const std::exception&) {
        // a key that cannot be opened for writing: nothing is written
    }
}

void EstablecerAbridorAyuda(AbridorPaginas Nuevo) {
    // An empty opener restores the default, so MostrarAyuda can call it without a test.
    Abridor() = Nuevo ? std::move(Nuevo) : AbridorPaginas(&AbrirPaginaPorDefecto);
}

void MostrarAyuda(const QString& Pagina) {
    try {
        const QString Clave = QString::fromUtf16(kClaveAyuda);
        const QString Nombre = QStringLiteral("Navegador");
        QVariant Navegador;
        LeerRegistro(Clave, Nombre, Navegador);
        if (!Navegador.isValid()) {
            EscribirRegistro(Clave, Nombre, 0, TipoRegistroEntero);
            Navegador = 0;
        }
        // Only 1 selects the first name; 0, other numbers and texts that are no number select the
        // second.
        const QString NombrePrograma =
            Navegador.toInt() == 1 ? QStringLiteral("NetScape") : QStringLiteral("IExplore");
        // The browser's path for that name; none: the desktop opens the page
        QString Programa = files::IniFile(FicheroAjustes())
                               .readString(QStringLiteral("Navegadores"), NombrePrograma);
        // Done before the path is tested, so that a relative entry written with backslashes, such
        // as "web\nav.exe", joins the application folder as "web/nav.exe".
        Programa.replace(u'\\', u'/');
        if (!Programa.isEmpty() && QFileInfo(Programa).isRelative())
            Programa = files::applicationFolder() + u'/' + Programa;
        const QString Fichero = Pagina.isEmpty() ? QStringLiteral("hh_start.htm") : Pagina;
        const QString Ruta = files::applicationFolder() + QStringLiteral("/Ayuda/") + Fichero;
        // Thrown inside this try so that a refusal by the opener ends in the same message as an
        // exception on the way.
        if (!Abridor()(Programa, Ruta)) throw std::runtime_error("help page not opened");
    } catch (const std::exception&) {
        AvisoError(QStringLiteral("Error"),
                   QStringLiteral("No es posible visualizar el fichero de Ayuda ..."));
    }
}

bool EsWindowsNT() { return false; }

void EstablecerImpresoraDefecto(int Indice) { Q_UNUSED(Indice); }

bool EstablecerImpresoraDefectoNT(int Indice) {
    Q_UNUSED(Indice);
    return true;
}

bool ComprobarInstanciaPrevia() { return true; }

bool ComprobarNombreFichero(const QString& Nombre, const QString& Que) {
    // Both separators are refused on every platform. "a/b.pdf" shows the notice and gives false;
    // an empty name passes, so a caller that needs one must test for it.
    if (!Nombre.contains(u'/') && !Nombre.contains(u'\\')) return true;
    // Both texts go in through one arg call, so a "%2" inside Que is shown as it is; chained calls
    // would replace it.
    Aviso(QStringLiteral("%1 no puede contener \"/\" ni \"\\\": \"%2\".").arg(Que, Nombre));
    return false;
}
