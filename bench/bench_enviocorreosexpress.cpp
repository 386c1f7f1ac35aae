// One-shot send of Correos Express: the program in its mode "EtiquetaTIPSACORREOSEPRESS" for
// delivery note 9 (the recording with its two labels, the write-back, the PDFs saved and
// printed) against the bare attach, row read and the same request; the shape and the sides are
// in enviounico.h.
#include "fakes/falsocorreosexpress.h"
#include "platform/files/inifile.h"

#include "enviounico.h"

namespace {

std::vector<bench::PeticionHttp> Peticiones(const fakes::FalsoCorreosExpress& falso) {
    std::vector<bench::PeticionHttp> lista;
    for (const fakes::PeticionCEX& p : falso.Peticiones())
        lista.push_back({bench::EnServidor(falso.Base(), p.Ruta),
                         {{"Content-Type", p.TipoContenido},
                          {"Accept", p.Aceptar},
                          {"Authorization", p.Autorizacion}},
                         p.Cuerpo});
    return lista;
}

int Medir(bool smoke) {
    testsupport::EntornoProgramaMensajeria e;
    fakes::FalsoCorreosExpress falso;
    e.NuevaCarpeta({QStringLiteral("CORREOS_EXPRESS")});
    e.Ajuste("CorreosExpress", "DireccionGrabacion", falso.DireccionGrabacion());
    e.Ajuste("CorreosExpress", "DireccionEtiqueta", falso.DireccionEtiqueta());
    files::IniFile(e.Carpeta(QStringLiteral("Config_Envios_CORREOEXPRESS.ini")))
        .writeInteger(QStringLiteral("CORREOEXPRES_B46000001"),
                      QStringLiteral("IMPRESORAETIQUETAS"), 1);
    bench::EnvioUnico envio;
    envio.modo = QStringLiteral("EtiquetaTIPSACORREOSEPRESS");
    envio.argumento = QStringLiteral("9");
    envio.albaran = 9;
    envio.reponer = QStringLiteral(
        "UPDATE ALBARANESVENTA_AUX SET TRACKLING = NULL, INTEGRACION_NALBARAN = NULL, "
        "STATUSENVIO = 0, FECHAENVIO = NULL, ENVIOWSMODIFICADO_SN = 0 WHERE ALBARANVENTA = 9");
    envio.encolar = [&] {
        falso.Encolar(fakes::RespuestaCEX::Grabacion(
            0, QString(), QStringLiteral("3230005550009"),
            {QByteArrayLiteral("%PDF-1.4\n1 0 obj<<>>endobj\n%%EOF\n"),
             QByteArrayLiteral("%PDF-1.4\n2 0 obj<<>>endobj\n%%EOF\n")}));
    };
    envio.peticiones = [&] { return Peticiones(falso); };
    return bench::BancoEnvioUnico(e, envio).Medir(smoke);
}

}  // namespace

int main(int argc, char** argv) {
    return bench::Principal(argc, argv, Medir);
}
