/*
 * Converts grid column entries between three forms: the tab-separated text of a column list, the
 * EntradaColumna struct, and the key and value pair of the ini file. Both readers tolerate missing
 * parts and record in partes how many there were, which decides what texto writes back.
 */
#include "components/rejilla/columnasrejilla.h"

#include <algorithm>

namespace rejilla {

namespace {

const QString kSeparadorIni = QStringLiteral(";;");
const QString kSinMarca = QStringLiteral("F");

// Anything but a positive whole number counts as no width: "12" gives 12, while "", "abc" and "-3"
// give 0.
int numero(const QString& texto) {
    bool ok = false;
    const int n = texto.trimmed().toInt(&ok);
    return ok && n > 0 ? n : 0;
}

}  // namespace

EntradaColumna EntradaColumna::leer(const QString& texto) {
    const QStringList partes = texto.split(u'\t');
    EntradaColumna e;
    // value() returns an empty string past the end, so short entries need no length checks.
    e.campo = partes.value(0).trimmed();
    e.ancho = numero(partes.value(1));
    e.titulo = partes.value(2);
    e.marca = partes.value(3).trimmed();
    e.grupo = partes.value(4);
    e.partes = int(std::min<qsizetype>(partes.size(), 5));
    return e;
}

QString EntradaColumna::texto() const {
    QStringList out{campo};
    // A missing width still writes an empty part, so the title keeps its third place.
    if (partes >= 2) out << (ancho > 0 ? QString::number(ancho) : QString());
    if (partes >= 3) out << titulo;
    if (partes >= 4) out << marca;
    if (partes >= 5) out << grupo;
    return out.join(u'\t');
}

std::vector<EntradaColumna> leerLista(const QStringList& lista) {
    std::vector<EntradaColumna> out;
    out.reserve(size_t(lista.size()));
    for (const QString& texto : lista) {
        EntradaColumna e = EntradaColumna::leer(texto);
        // An entry without a field name is dropped, so the result can be shorter than the list.
        if (!e.campo.isEmpty()) out.push_back(std::move(e));
    }
    return out;
}

QStringList textoLista(const std::vector<EntradaColumna>& entradas) {
    QStringList out;
    out.reserve(qsizetype(entradas.size()));
    for (const EntradaColumna& e : entradas) out << e.texto();
    return out;
}

QString valorIni(const EntradaColumna& entrada, int ancho, const QString& titulo) {
    QString valor = QString::number(ancho) + kSeparadorIni + titulo + kSeparadorIni +
                    (entrada.marca.isEmpty() ? kSinMarca : entrada.marca);
    if (entrada.tieneGrupo() && !entrada.grupo.isEmpty()) valor += kSeparadorIni + entrada.grupo;
    return valor;
}

EntradaColumna entradaIni(const QString& clave, const QString& valor) {
    const QStringList partes = valor.split(kSeparadorIni);
    EntradaColumna e;
    e.campo = clave.trimmed();
    e.ancho = numero(partes.value(0));
    e.titulo = partes.value(1);
    e.marca = partes.value(2).trimmed();
    e.grupo = partes.value(3);
    // The key counts as the first part: "20;;Nombre;;F" splits into 3, so partes is 4 and the
    // entry has no group.
    e.partes = 1 + int(std::min<qsizetype>(partes.size(), 4));
    return e;
}

EntradaColumna conTitulo(const EntradaColumna& entrada, int ancho, const QString& titulo) {
    EntradaColumna e;
    e.campo = entrada.campo;
    e.ancho = ancho;
    e.titulo = titulo;
    e.marca = entrada.marca.isEmpty() ? kSinMarca : entrada.marca;
    e.grupo = entrada.grupo;
    // Title and mark are now set, so at least 4 parts must be written even if the source entry had
    // fewer.
    e.partes = entrada.tieneGrupo() ? 5 : 4;
    return e;
}

}  // namespace rejilla
