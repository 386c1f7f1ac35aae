/*
 * Keeps access entries in the order they were added and compares names in upper case on both
 * sides, so a later duplicate never overrides an earlier one.
 */
#include "components/TListaAccesoCampos.h"

#include "platform/text/formats.h"

TListaAccesoCampos* ListaAccesoCamposPrograma = nullptr;

TListaAccesoCampos::~TListaAccesoCampos() {
    DestruirLista();
}

void TListaAccesoCampos::Agregar(std::unique_ptr<TNivelAccesoCampo> AccesoCampo) {
    // A null entry is dropped here, which lets NivelAcceso dereference each entry unchecked.
    if (AccesoCampo) entradas_.push_back(std::move(AccesoCampo));
}

int TListaAccesoCampos::NivelAcceso(const QString& Campo) const {
    const QString buscado = text::upperSpanish(Campo);
    for (const auto& entrada : entradas_)
        if (text::upperSpanish(entrada->FCampo) == buscado) return entrada->FNivelAcceso;
    return 4;
}

void TListaAccesoCampos::DestruirLista() {
    while (!entradas_.empty()) entradas_.pop_back();
}
