/*
 * Holds the table of Spanish provinces and finds the one a postcode belongs to by using the code's
 * first two digits as a position in it.
 */
#include "shell/provincias.h"

const QList<ProvinciaDestino>& ListaProvincias() {
    // The order is the lookup key: the row at index n belongs to prefix n + 1, so sorting,
    // inserting or removing rows would give wrong provinces. Built on the first call and kept for
    // the whole run, so the returned reference stays valid.
    static const QList<ProvinciaDestino> Lista = {
        {"Álava", "ALAVA"},
        {"Albacete", "ALBACETE"},
        {"Alicante", "ALICANTE"},
        {"Almería", "ALMERIA"},
        {"Ávila", "AVILA"},
        {"Badajoz", "BADAJOZ"},
        {"Baleares", "BALEARES"},
        {"Barcelona", "BARCELONA"},
        {"Burgos", "BURGOS"},
        {"Cáceres", "CACERES"},
        {"Cádiz", "CADIZ"},
        {"Castellón", "CASTELLON"},
        {"Ciudad Real", "CIUDAD REAL"},
        {"Córdoba", "CORDOBA"},
        {"La Coruña", "CORUÑA"},
        {"Cuenca", "CUENCA"},
        {"Gerona", "GERONA"},
        {"Granada", "GRANADA"},
        {"Guadalajara", "GUADALAJARA"},
        {"Guipúzcoa", "GUIPUZCOA"},
        {"Huelva", "HUELVA"},
        {"Huesca", "HUESCA"},
        {"Jaen", "JAEN"},
        {"León", "LEON"},
        {"Lérida", "LERIDA"},
        {"La Rioja", "LA RIOJA"},
        {"Lugo", "LUGO"},
        {"Madrid", "MADRID"},
        {"Málaga", "MALAGA"},
        {"Murcia", "MURCIA"},
        {"Navarra", "NAVARRA"},
        {"Orense", "ORENSE"},
        {"Asturias", "ASTURIAS"},
        {"Palencia", "PALENCIA"},
        {"Las Palmas", "LAS PALMAS"},
        {"Pontevedra", "PONTEVEDRA"},
        {"Salamanca", "SALAMANCA"},
        {"Santa Cruz de Tenerife", "SANTA CRUZ DE TENERIFE"},
        {"Cantabria", "CANTABRIA"},
        {"Segovia", "SEGOVIA"},
        {"Sevilla", "SEVILLA"},
        {"Soria", "SORIA"},
        {"Tarragona", "TARRAGONA"},
        {"Teruel", "TERUEL"},
        {"Toledo", "TOLEDO"},
        {"Valencia", "VALENCIA"},
        {"Valladolid", "VALLADOLID"},
        {"Vizcaya", "VIZCAYA"},
        {"Zamora", "ZAMORA"},
        {"Zaragoza", "ZARAGOZA"},
        {"Ceuta", "CEUTA"},
        {"Melilla", "MELILLA"},
    };
    return Lista;
}

QString ProvinciaDeCodigoPostal(const QString& CodigoPostal) {
    const QString Prefijo = CodigoPostal.left(2);
    // Both characters are checked because toInt alone would accept "+5". The leading zero must be
    // present: "01001" gives 1, but "1001" would be read as 10.
    if (Prefijo.size() != 2 || !Prefijo[0].isDigit() || !Prefijo[1].isDigit()) return {};
    const int Numero = Prefijo.toInt();
    // Refuses "00" and prefixes above the table's 52 rows. For "28013" the number is 28, index 27,
    // the Madrid row.
    if (Numero < 1 || Numero > ListaProvincias().size()) return {};
    return ListaProvincias().at(Numero - 1).Valor;
}
