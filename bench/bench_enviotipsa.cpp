// One-shot send of TIPSA: the program in its mode "EnvioTIPSAAlbaran" for delivery note 7 (sign
// in, send, sign in again, label; the write-back, the copies and the raw label printed) against
// the bare attach, row read and the same four requests; the shape and the sides are in
// enviounico.h.
#include "fakes/falsotipsa.h"
#include "platform/files/inifile.h"

#include "enviounico.h"

namespace {

int Medir(bool smoke) {
    testsupport::EntornoProgramaMensajeria e;
    fakes::FalsoTIPSA produccion;
    e.NuevaCarpeta();
    e.Ajuste("TIPSA", "EspacioNombres", produccion.Espacio());
    e.Ajuste("TIPSA", "DireccionLoginProduccion", produccion.DireccionLogin());
    e.Ajuste("TIPSA", "DireccionEnvioProduccion", produccion.DireccionEnvio());
    // a test service nobody answers: a send there would fail, not pass unseen
    e.Ajuste("TIPSA", "DireccionLoginPruebas", "http://127.0.0.1:9/SOAP?service=LoginWSService");
    e.Ajuste("TIPSA", "DireccionEnvioPruebas", "http://127.0.0.1:9/SOAP?service=WebServService");
    files::IniFile(e.Carpeta(QStringLiteral("Config_Envios_TIPSA.ini")))
        .writeString(QStringLiteral("TIPSA_B46000001"), QStringLiteral("IMPRESORAETIQUETAS"),
                     QStringLiteral("Etiquetas"));
    e.Ejecutar(
        "UPDATE TRANS_AGENCIASINTEGRACION SET URLPRUEBAS_SN = 0 "
        "WHERE ID_TRANS_AGENCIASINTEGRACION = 3");
    bench::EnvioUnico envio;
    envio.modo = QStringLiteral("EnvioTIPSAAlbaran");
    envio.argumento = QStringLiteral("7");
    envio.albaran = 7;
    envio.reponer = QStringLiteral(
        "UPDATE ALBARANESVENTA_AUX SET INTEGRACION_NALBARAN = NULL, TRACKLING = NULL, "
        "STATUSENVIO = 0, FECHAENVIO = NULL, ENVIOWSMODIFICADO_SN = 1, DROPSHIPPING_SN = 0, "
        "DESTINATARIO_TIPOSERVICIO = '48' WHERE ALBARANVENTA = 7");
    envio.encolar = [&] {
        produccion.Encolar(fakes::RespuestaTIPSA::Sesion(QStringLiteral("SES-a1b2c3")));
        produccion.Encolar(
            fakes::RespuestaTIPSA::Envio(QStringLiteral("0000077777"), QStringLiteral("008100")));
        produccion.Encolar(fakes::RespuestaTIPSA::Sesion(QStringLiteral("SES-d4e5f6")));
        produccion.Encolar(fakes::RespuestaTIPSA::Etiqueta(QStringLiteral("^XA^FDEtiqueta^FS^XZ")));
    };
    envio.peticiones = [&] {
        return bench::PeticionesSoap(produccion, produccion.DireccionEnvio());
    };
    return bench::BancoEnvioUnico(e, envio).Medir(smoke);
}

}  // namespace

int main(int argc, char** argv) {
    return bench::Principal(argc, argv, Medir);
}
