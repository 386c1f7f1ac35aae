#pragma once

#include <QString>

#include <memory>
#include <vector>

// The access level of one field, registered under its data-set name followed by its field name.
class TNivelAccesoCampo {
public:
    TNivelAccesoCampo() = default;

    QString FCampo;
    int FNivelAcceso = 4;
};

// The field access entries of the program; owns them.
class TListaAccesoCampos {
public:
    TListaAccesoCampos() = default;
    ~TListaAccesoCampos();
    TListaAccesoCampos(const TListaAccesoCampos&) = delete;
    TListaAccesoCampos& operator=(const TListaAccesoCampos&) = delete;

    void Agregar(std::unique_ptr<TNivelAccesoCampo> AccesoCampo);
    // The level of the first entry whose name equals `Campo` ignoring case; 4 when none does.
    int NivelAcceso(const QString& Campo) const;
    // Frees every entry, the last one first, and leaves the list empty.
    void DestruirLista();

    int Count() const { return int(entradas_.size()); }
    TNivelAccesoCampo* Items(int index) const { return entradas_.at(size_t(index)).get(); }

private:
    std::vector<std::unique_ptr<TNivelAccesoCampo>> entradas_;
};

// The program-wide access list every dataset copies on its first open. Nothing assigns it, so
// every field keeps level 4; not owned.
extern TListaAccesoCampos* ListaAccesoCamposPrograma;
