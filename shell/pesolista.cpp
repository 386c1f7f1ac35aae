/*
 * Reads whether the company's weights keep their decimals and shapes a listed weight to match.
 * PesoLista takes that answer as a parameter and touches no database itself.
 */
#include "shell/pesolista.h"

#include "components/TvdIBQuery.h"
#include "shell/empresaejecucion.h"

#include <cmath>

bool PesoConDecimalesSEUR(db::Database* BaseDatos, db::Transaction* Transaccion) {
    TvdIBQuery Consulta(BaseDatos, Transaccion);
    Consulta.setName(QStringLiteral("qDecimalesPesoSEUR"));
    Consulta.setSelectSql(
        QStringLiteral("SELECT DECIMALES_PESO_SN FROM TRANS_AGENCIASINTEGRACION\n"
                       "WHERE ID_EMPRESA = :EMPRESA AND CLAVEINTEGRACION = \"01\""));
    Consulta.setParam(QStringLiteral("EMPRESA"), IdEmpresaMensajeria());
    Consulta.open();
    const bool ConDecimales =
        !Consulta.isEmpty() &&
        Consulta.fieldByName(QStringLiteral("DECIMALES_PESO_SN")).asInteger() != 0;
    Consulta.close();
    return ConDecimales;
}

double PesoLista(double Peso, bool ConDecimales) {
    if (ConDecimales) return Peso;
    // Tested before rounding, so zero, negative weights and 0.4 all give 1; above that, 1.5 and
    // 2.5 both give 2.
    if (Peso < 1) return 1;
    // the default rounding mode sends an exact half to the even neighbour
    return std::nearbyint(Peso);
}
