#pragma once

#include <QString>
#include <QStringList>

#include <stdexcept>

// The host's command line: up to 13 positional arguments, all text.

// A text that is not the number it must be; the message is the one the user sees.
class EConvertError : public std::runtime_error {
public:
    explicit EConvertError(const QString& mensaje);
    const QString& Mensaje() const { return mensaje_; }

private:
    QString mensaje_;
};

// Mode numbers of argument 8.
enum FuncionPrograma {
    FuncionPrincipal = 0,
    FuncionZonas = 3,
    FuncionEtiquetas = 5,
    FuncionExpediciones = 6,
    FuncionSEUR = 8,
    FuncionEnvioTIPSAAlbaran = 9,
    FuncionEtiquetaTIPSA = 10,
    FuncionBorrarEnvioTIPSA = 11,
    FuncionEnvioTIPSARMA = 12,
    FuncionEtiquetaCorreosExpress = 13,
    FuncionEtiquetaMRW = 14,
    FuncionEtiquetaSEURWS = 15,
};

// Exact, case-sensitive match; 0 for any other text.
int FuncionDeModo(const QString& Modo);

// "'<texto>' no es un valor entero válido" when the text is no integer.
int ConvertirEntero(const QString& Texto);
// Accepts ',' or '.' as the decimal separator.
double ConvertirDecimal(const QString& Texto);

// Argument n (1-based); a missing argument reads as empty text.
QString Argumento(const QStringList& Argumentos, int Posicion);

// The host database and the login it is opened with: arguments 3, 5 and 6.
struct ConexionArgumentos {
    QString NombreBaseDatos;
    QString Usuario;
    QString Password;
};
ConexionArgumentos ConexionDeArgumentos(const QStringList& Argumentos);

// The postal-code database beside the host database: everything up to and including the last
// '\', '/' or ':' of the name (so a server prefix stays), then "CODIGOS_POSTALES.FDB".
QString NombreBaseDatosCodigosPostales(const QString& NombreBaseDatos);
