#pragma once

#include <stdexcept>
#include <string>

// The check each courier engine and window makes on the functions it is handed (its environment
// or its pieces) before calling one: an unset function is a fault of the program's wiring, never
// of the clerk's data, so it throws a logic_error naming the function. Each file keeps its own
// opening of the message ("mrw: entorno sin ", "MRW: falta la pieza ").
class PiezaRequerida {
public:
    explicit constexpr PiezaRequerida(const char* Falta) : Falta_(Falta) {}

    // The function itself when it is set.
    template <typename F>
    const F& operator()(const F& Funcion, const char* Nombre) const {
        if (!Funcion) throw std::logic_error(std::string(Falta_) + Nombre);
        return Funcion;
    }

private:
    const char* Falta_;
};
