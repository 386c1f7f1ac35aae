/*
 * Turns the host's text arguments into a mode number, numbers and connection data. A text that is
 * no number throws EConvertError with that text quoted, while a missing argument reads as empty
 * and an unknown mode becomes FuncionPrincipal. The functions share no state and can be called in
 * any order.
 */
#include "shell/argumentos.h"

#include "platform/files/paths.h"

#include <QHash>

EConvertError::EConvertError(const QString& mensaje)
    : std::runtime_error(mensaje.toStdString()), mensaje_(mensaje) {}

int FuncionDeModo(const QString& Modo) {
    static const QHash<QString, int> modos = {
        {QStringLiteral("Zonas"), FuncionZonas},
        {QStringLiteral("Etiquetas"), FuncionEtiquetas},
        {QStringLiteral("Expediciones"), FuncionExpediciones},
        {QStringLiteral("SEUR"), FuncionSEUR},
        {QStringLiteral("EnvioTIPSAAlbaran"), FuncionEnvioTIPSAAlbaran},
        {QStringLiteral("EtiquetaTIPSA"), FuncionEtiquetaTIPSA},
        {QStringLiteral("BorrarEnvioTIPSA"), FuncionBorrarEnvioTIPSA},
        {QStringLiteral("EnvioTIPSARMA"), FuncionEnvioTIPSARMA},
        {QStringLiteral("EtiquetaTIPSACORREOSEPRESS"), FuncionEtiquetaCorreosExpress},
        {QStringLiteral("EtiquetaMRW"), FuncionEtiquetaMRW},
        {QStringLiteral("EtiquetaSEUR_WS"), FuncionEtiquetaSEURWS},
    };
    return modos.value(Modo, FuncionPrincipal);
}

int ConvertirEntero(const QString& Texto) {
    // leading blanks are accepted, as the host's own conversion does; nothing else
    bool ok = false;
    const QString limpio = QStringView(Texto).trimmed().toString();
    // A trailing blank skips toInt and leaves ok false, so " 12" gives 12 but "12 " throws. Empty
    // or all-blank text throws as well; testing limpio first also keeps back() off an empty
    // string.
    const int valor = limpio.isEmpty() || Texto.back().isSpace() ? 0 : limpio.toInt(&ok, 10);
    if (!ok) throw EConvertError(QStringLiteral("'%1' no es un valor entero válido").arg(Texto));
    return valor;
}

double ConvertirDecimal(const QString& Texto) {
    QString limpio = Texto.trimmed();
    limpio.replace(u',', u'.');
    bool ok = false;
    const double valor = limpio.isEmpty() ? 0 : limpio.toDouble(&ok);
    // toDouble would take exponents and "inf"; a weight is digits and one separator
    static const auto valido = [](const QString& t) {
        int separadores = 0;
        for (qsizetype i = 0; i < t.size(); ++i) {
            if (t[i] == u'.') ++separadores;
            else if (!t[i].isDigit() && !(i == 0 && (t[i] == u'-' || t[i] == u'+'))) return false;
        }
        return separadores <= 1;
    };
    if (!ok || !valido(limpio))
        throw EConvertError(QStringLiteral("'%1' no es un valor decimal válido").arg(Texto));
    return valor;
}

QString Argumento(const QStringList& Argumentos, int Posicion) {
    // Position 3 reads index 2; value() gives empty text for an index outside the list, where at()
    // would assert.
    return Argumentos.value(Posicion - 1);
}

ConexionArgumentos ConexionDeArgumentos(const QStringList& Argumentos) {
    return {Argumento(Argumentos, 3), Argumento(Argumentos, 5), Argumento(Argumentos, 6)};
}

QString NombreBaseDatosCodigosPostales(const QString& NombreBaseDatos) {
    // No separator is added here, so folderOf must return the folder with its closing one.
    return files::folderOf(NombreBaseDatos) + QStringLiteral("CODIGOS_POSTALES.FDB");
}
