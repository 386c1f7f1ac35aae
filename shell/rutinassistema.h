#pragma once

#include <QString>
#include <QVariant>

#include <functional>

// Version strings, settings kept in Ruvalo.ini, help pages and a few platform routines.

// "FileVersion" (four numbers) and "Comments" of this program's own executable. Another file
// has no version block: `Valor` stays empty, silently. A key the executable lacks shows
// "No existe esa información en este ejecutable " + the last error code.
void LeerInfoVersion(const QString& Fichero, const QString& Clave, QString& Valor);

// The main window's version label: "Versión : " + "FileVersion" + " - " + "Comments" of the
// running executable.
QString TextoVersion();

// Value types of EscribirRegistro.
inline constexpr int TipoRegistroTexto = 1;
inline constexpr int TipoRegistroEntero = 3;

// A value of Ruvalo.ini in the application folder: section `Clave`, key `Nombre`. A value of
// decimal digits reads as an integer, any other as text; a missing one as null.
void LeerRegistro(const QString& Clave, const QString& Nombre, QVariant& Valor);
// Writes it as decimal text (Tipo 3) or as text (Tipo 1); another type, or a file that cannot
// be written, does nothing.
void EscribirRegistro(const QString& Clave, const QString& Nombre, const QVariant& Valor,
                      int Tipo);

// Where the help settings live.
inline constexpr char16_t kClaveAyuda[] = u"\\Software\\Vandrel\\Kestrel SQL";

// Opens a help page: `Programa` is the browser's path (empty: the desktop's default handler),
// `Pagina` the page's full path. False or an exception when it could not be opened.
using AbridorPaginas = std::function<bool(const QString& Programa, const QString& Pagina)>;
// Replaces the opener (tests); an empty one puts back the default.
void EstablecerAbridorAyuda(AbridorPaginas Abridor);

// Opens `Pagina` of the application folder's "Ayuda" folder ("hh_start.htm" when empty) in the
// browser that "Navegador" chooses (written as 0 when missing).
void MostrarAyuda(const QString& Pagina = QString());

// The program runs on no Windows NT family system.
bool EsWindowsNT();
// The default printer is never changed: the first does nothing, the second says it did.
void EstablecerImpresoraDefecto(int Indice);
bool EstablecerImpresoraDefectoNT(int Indice);
// Always true: the start-up goes on whether or not another instance runs.
bool ComprobarInstanciaPrevia();

// A name that becomes part of a file name (a user's, a saved set's): "/" or "\" would reach
// another folder. Such a name shows "<Que> no puede contener "/" ni "\": "<Nombre>"." and gives
// false, so the caller writes, deletes and starts nothing.
bool ComprobarNombreFichero(const QString& Nombre, const QString& Que);
