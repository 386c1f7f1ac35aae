// One-shot send of MRW: the program in its mode "EtiquetaMRW" for delivery note 5 (the send and
// the label, the PDF saved and printed) against the bare attach, row read and the same two
// requests; the shape and the sides are in enviounico.h.
#include "fakes/falsomrw.h"
#include "platform/files/inifile.h"

#include "enviounico.h"

namespace {

int Medir(bool smoke) {
    testsupport::EntornoProgramaMensajeria e;
    fakes::FalsoMRW falso;
    e.NuevaCarpeta({QStringLiteral("MRW")});
    e.Ajuste("MRW", "DireccionProduccion", falso.Direccion());
    e.Ajuste("MRW", "DireccionPruebas", "http://127.0.0.1:9/MRWEnvio.asmx");
    e.Ajuste("MRW", "EspacioNombres", falso.Espacio());
    files::IniFile(e.Carpeta(QStringLiteral("Config_Envios_MRW.ini")))
        .writeInteger(QStringLiteral("MRW_B46000001"), QStringLiteral("IMPRESORAETIQUETAS"), 1);
    e.Ejecutar(
        "UPDATE TRANS_AGENCIASINTEGRACION SET OPCION_FECHAENVIO = 1 "
        "WHERE ID_TRANS_AGENCIASINTEGRACION = 4");
    bench::EnvioUnico envio;
    envio.modo = QStringLiteral("EtiquetaMRW");
    envio.argumento = QStringLiteral("5");
    envio.albaran = 5;
    envio.reponer = QStringLiteral(
        "UPDATE ALBARANESVENTA_AUX SET TRACKLING = NULL, INTEGRACION_NALBARAN = NULL, "
        "STATUSENVIO = 0, FECHAENVIO = NULL, ENVIOWSMODIFICADO_SN = 0 WHERE ALBARANVENTA = 5");
    envio.encolar = [&] {
        falso.Encolar(
            fakes::RespuestaMRW::Exito(QStringLiteral("SOL-1"), QStringLiteral("027000000001")));
        falso.Encolar(fakes::RespuestaMRW::Etiqueta(QByteArrayLiteral("%PDF-1.4\n%%EOF\n")));
    };
    envio.peticiones = [&] { return bench::PeticionesSoap(falso, falso.Direccion()); };
    return bench::BancoEnvioUnico(e, envio).Medir(smoke);
}

}  // namespace

int main(int argc, char** argv) {
    return bench::Principal(argc, argv, Medir);
}
