#pragma once

#include <QString>

#include <new>
#include <stdexcept>
#include <string>

class QWidget;

namespace db {
class Error;
}

// The message routines every window uses, and the two routines that end a failed operation.
// Each routine shows one modal dialog through ui::messages(), so scripted and headless runs
// answer it like any other question.

// The answer of the last AvisoRepeticion: "S", "N" or "C". Not cleared before asking: read it
// right after AvisoRepeticion returned true.
extern QString RespuestaAvisoRepeticion;

// The notice, captioned "Aviso" or `Titulo`; true when closed with Aceptar.
bool Aviso(const QString& Texto);
bool MostrarAviso(const QString& Titulo, const QString& Texto);

// The error box with both texts; true on Aceptar, false on Cancelar or close. It asks nothing
// of a scripted run, where it counts as Aceptar.
bool AvisoError(const QString& MensajeCorto, const QString& MensajeLargo);
bool AvisoErrorTitulo(const QString& Titulo, const QString& MensajeCorto,
                      const QString& MensajeLargo);

// True on Aceptar, false on Cancelar or close. True also when the dialog cannot be shown, so a
// broken dialog never blocks the work it guards.
bool ConfirmarProceso(const QString& Titulo, const QString& Mensaje);
// The same box with "&Sí" and "&No": the questions the editable datasets ask before a commit
// or a rollback, so they look like the window's own confirmations.
bool ConfirmarSiNo(const QString& Titulo, const QString& Mensaje);

// Sí, No or Cancelar store "S", "N" or "C" in RespuestaAvisoRepeticion and return true; closing
// the window returns false and stores nothing.
bool AvisoRepeticion(const QString& Mensaje);

// `Texto` receives the typed text on Aceptar, an empty text otherwise.
void PedirDato(const QString& Titulo, const QString& Mensaje, QString& Texto);

// The text an exception carries for the user.
QString MensajeExcepcion(const std::exception& E);

// Shows `E` once (a lock conflict, a system error or a plain notice) and ends the operation with
// ui::Abort. A ui::Abort passed in shows nothing.
[[noreturn]] void TratarExcepcion(const std::exception& E);
// Every database error the program meets: handled as TratarExcepcion.
[[noreturn]] void TratarErrorBD(const db::Error& E);

// A hosted window failed to be created: frees it (when there is one) and shows "Error General".
void ErrorCrearFormulario(const std::exception& E, QWidget* Form);

// Sends the exception guard's database errors to TratarErrorBD and all others to
// TratarExcepcion. Called once at start-up.
void InstalarTratamientoErrores();
// Makes the editable datasets ask their questions with ConfirmarSiNo. Called once at start-up.
void InstalarPreguntasDatos();

// The system errors TratarExcepcion tells apart besides std::bad_alloc (out of memory). Running
// out of resources is a kind of running out of memory, so it is tested first.
class ErrorSinRecursos : public std::bad_alloc {
public:
    explicit ErrorSinRecursos(const std::string& mensaje) : mensaje_(mensaje) {}
    const char* what() const noexcept override { return mensaje_.what(); }

private:
    std::runtime_error mensaje_;  // copies without allocating
};

// C++ cannot catch a real invalid memory access (it is a signal, not an exception); this is
// raised by code that detects a bad access itself.
class ErrorAccesoMemoria : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};
