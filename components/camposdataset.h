#pragma once

// What the dataset components share: the field wrappers made on the first open, the display
// settings, the XML data-packet writer, the screen cursor and the open guards' message box.

#include <QString>

#include <exception>
#include <memory>

namespace data {
class DataSet;
class Field;
}  // namespace data

class TListaAccesoCampos;
class TvdCampo;
class TvdListaCampos;

// How GuardarXML rewrites the characters of a value.
enum class VarianteXML {
    Consulta,  // the query's table: plain letters
    Edicion,   // the editable dataset's and memory table's: character references, no line breaks
};

// How the field names are upper-cased for the access list.
enum class Mayusculas { Ascii, Locales };

struct CamposDataSet {
    CamposDataSet();
    ~CamposDataSet();
    CamposDataSet(const CamposDataSet&) = delete;
    CamposDataSet& operator=(const CamposDataSet&) = delete;

    // Copies the program's access list and wraps every field the dataset has now; only the
    // first call does anything.
    void PrimeraApertura(data::DataSet& dataSet, Mayusculas mayusculas);
    TvdCampo* GetvdCampo(const data::Field* Campo) const;
    // The wrapper it changed, nullptr when the field has none. `mascaraFecha`: kind 6 gets the
    // date mask (the memory table).
    TvdCampo* SetvdCampo(const data::Field* Campo, int Tipo, int AccesoVisualizacion,
                         const QString& TextoNoAccesoVisualizacion, double CambioMoneda,
                         int Decimales, bool SeparadorMiles, const QString& TextoFijoAnterior,
                         const QString& TextoFijoPosterior, bool GetText, bool mascaraFecha);

    bool PrimeraVez = true;
    TListaAccesoCampos* ListaAcceso = nullptr;
    std::unique_ptr<TvdListaCampos> Lista;
};

bool esCampoValido(const data::DataSet& dataSet, const QString& NombreCampo);

// The whole dataset as an XML data packet (version 2.0), one byte per character
// (Windows-1252), without line breaks.
void guardarXML(data::DataSet& dataSet, const QString& NombreFichero, VarianteXML variante);

// The database-wait cursor while a dataset opens or a procedure runs, and the default one
// after. Only one wait cursor of ours is ever on the stack; nothing happens without a
// QGuiApplication.
void cursorEspera();
void cursorDefecto();

// The text of an exception as the user reads it.
QString textoExcepcion(const std::exception& error);
// The program's plain message box ("Transportes", the text alone).
void avisoPlano(const QString& texto);
// Whether an open guard shows and swallows `error`: every exception but the silent abort and
// the scripted answers' own failures.
bool seMuestraEnApertura(const std::exception& error);
