// One-shot send of SEUR: the program in its mode "EtiquetaSEUR_WS" for delivery note 4 (the
// label service's send, its write-back and copies, the raw label printed) against the bare
// attach, row read and the same request; the shape and the sides are in enviounico.h.
#include "fakes/falsoseur.h"
#include "platform/files/inifile.h"

#include "enviounico.h"

namespace {

int Medir(bool smoke) {
    testsupport::EntornoProgramaMensajeria e;
    fakes::FalsoSEUR falso;
    e.NuevaCarpeta({QStringLiteral("SEUR_XML")});
    e.Ajuste("SEUR", "DireccionEtiquetas", falso.DireccionEtiquetas());
    e.Ajuste("SEUR", "DireccionManifiesto", falso.DireccionManifiesto());
    e.Ajuste("SEUR", "EspacioNombresEtiquetas", fakes::FalsoSEUR::EspacioEtiquetas());
    e.Ajuste("SEUR", "EspacioNombresManifiesto", fakes::FalsoSEUR::EspacioManifiesto());
    files::IniFile(e.Carpeta(QStringLiteral("Config_Envios_SEUR.ini")))
        .writeInteger(QStringLiteral("SEURB46000001"), QStringLiteral("IMPRESORAETIQUETAS"), 1);
    bench::EnvioUnico envio;
    envio.modo = QStringLiteral("EtiquetaSEUR_WS");
    envio.argumento = QStringLiteral("4");
    envio.albaran = 4;
    envio.reponer = QStringLiteral(
        "UPDATE ALBARANESVENTA_AUX SET TRACKLING = NULL, INTEGRACION_NALBARAN = NULL, "
        "STATUSENVIO = 0, FECHAENVIO = NULL, ENVIOWSMODIFICADO_SN = 0 WHERE ALBARANVENTA = 4");
    envio.mensajes =
        QStringList{QStringLiteral("Transportes: Etiqueta impresa correctamente."),
                    QStringLiteral("Transportes: Envío a SEUR realizado correctamente.")};
    envio.encolar = [&] {
        falso.Encolar(fakes::RespuestaSEUR::Exito(
            QStringLiteral("28083100004444"), QStringLiteral("EXP-4"),
            QStringLiteral("\\027^XA^FO50,50^A0N,40,40^FD28083100004444^FS\r\n^XZ")));
    };
    envio.peticiones = [&] { return bench::PeticionesSoap(falso, falso.DireccionEtiquetas()); };
    return bench::BancoEnvioUnico(e, envio).Medir(smoke);
}

}  // namespace

int main(int argc, char** argv) {
    return bench::Principal(argc, argv, Medir);
}
