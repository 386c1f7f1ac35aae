#pragma once

#include <QString>
#include <QStringList>

#include <vector>

namespace rejilla {

// One entry of a grid's column list: "CAMPO\tANCHO\tTITULO[\tMARCA[\tGRUPO]]", the width in
// characters, the mark "T" for a read-only column ("F" or nothing otherwise). The entry keeps
// how many parts it was written with, so a list read and written again is the same text.
struct EntradaColumna {
    QString campo;
    int ancho = 0;  // 0: none given
    QString titulo;
    QString marca;
    QString grupo;
    int partes = 1;

    static EntradaColumna leer(const QString& texto);
    QString texto() const;

    bool tieneAncho() const { return partes >= 2 && ancho > 0; }
    bool tieneTitulo() const { return partes >= 3; }
    bool tieneGrupo() const { return partes >= 5; }
    bool soloLectura() const { return marca.compare(QLatin1String("T"), Qt::CaseInsensitive) == 0; }
};

std::vector<EntradaColumna> leerLista(const QStringList& lista);
QStringList textoLista(const std::vector<EntradaColumna>& entradas);

// The value of the entry's key in "Rejillas.ini": "ANCHO;;TITULO;;MARCA" with "F" for no mark,
// then ";;GRUPO" when the entry has a group.
QString valorIni(const EntradaColumna& entrada, int ancho, const QString& titulo);
// The entry a key of "Rejillas.ini" stands for.
EntradaColumna entradaIni(const QString& clave, const QString& valor);

// The entry with another title: its width, its mark ("F" when it had none) and its group.
EntradaColumna conTitulo(const EntradaColumna& entrada, int ancho, const QString& titulo);

}  // namespace rejilla
