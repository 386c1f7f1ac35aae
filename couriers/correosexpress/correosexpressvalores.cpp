/*
 * Builds the JSON bodies for recording a shipment and for asking for its labels, from plain
 * structs the caller has already filled. The recording body starts as an ordered table of member
 * names and texts; one loop then copies it to JSON, dropping "º", cutting long contact fields and
 * putting lists in place of two entries. Reference, weight and amount go through small formatting
 * functions first. The result depends only on the arguments, the date included, so equal input
 * gives an equal body.
 */
#include "couriers/correosexpress/correosexpressvalores.h"

#include <set>
#include <string>
#include <utility>
#include <vector>

namespace cex {
namespace {

std::string Utf8(const QString& Texto) {
    return Texto.toStdString();
}

// The members the service receives without "º".
const std::set<std::string>& SinOrdinal() {
    // Built on first use and then shared. Members not listed here, such as producto or paisISORte,
    // keep their text untouched, and "ª" is not removed from any of them.
    static const std::set<std::string> Miembros{
        "solicitante",     "canalEntrada", "numEnvio",       "ref",        "refCliente",
        "fecha",           "codRte",       "nomRte",         "nifRte",     "dirRte",
        "pobRte",          "codPosNacRte", "contacRte",      "telefRte",   "emailRte",
        "codDest",         "nomDest",      "nifDest",        "dirDest",    "pobDest",
        "codPosNacDest",   "paisISODest",  "codPostIntDest", "contacDest", "telefDest",
        "emailDest",       "contacOtrs",   "telefOtrs",      "emailOtrs",  "observac",
        "codDirecDestino", "password"};
    return Miembros;
}

// Only orden carries a value, and as text: package 2 gives "orden":"2". The other members go as
// empty text rather than being left out; the weight travels once, in the request's own kilos.
nlohmann::ordered_json Bulto(int Orden) {
    nlohmann::ordered_json B = nlohmann::ordered_json::object();
    for (const char* Miembro : {"alto", "ancho", "codBultoCli", "codUnico", "descripcion", "kilos",
                                "largo", "observaciones"})
        B[Miembro] = "";
    B["orden"] = std::to_string(Orden);
    B["referencia"] = "";
    B["volumen"] = "";
    return B;
}

}  // namespace

// With note A/15 and invoice F/8, options 1 to 4 give "A/15", "F/8", "15" and "8".
QString ReferenciaCEX(const DocumentoCEX& D, int Opcion) {
    if (!D.EsAlbaran) return {};
    switch (Opcion) {
        case 1:
            return D.SerieAlbaran + u'/' + D.NumeroAlbaran;
        case 2:
            return D.SerieFactura + u'/' + D.NumeroFactura;
        case 3:
            return D.NumeroAlbaran;
        case 4:
            return D.NumeroFactura;
        default:
            return {};
    }
}

QString KilosCEX(double Peso) {
    // QString::number formats in the C locale, so 2.5 gives "2.500" even where the desktop writes
    // a decimal comma.
    return QString::number(Peso, 'f', 3);
}

QString ImporteCEX(double Importe) {
    return QString::number(Importe, 'f', 2);
}

nlohmann::ordered_json PeticionGrabacion(const DocumentoCEX& D, const RemitenteCEX& R,
                                         const AjustesCEX& A, const QDate& Hoy) {
    // Anything but exactly 1 counts as due, the struct's default 0 included: portes goes as "D"
    // and codDest carries the customer's card. With 1 they are "P" and empty.
    const bool Debidos = D.PortesPagados != 1;
    const QString Contacto = D.Contacto.isEmpty() ? QStringLiteral("ninguno") : D.Contacto;
    // The document's own service wins; the product of the settings row only fills the gap.
    const QString Producto = D.TipoServicio.isEmpty() ? A.ProductoContratado : D.TipoServicio;
    // a note's recipient name is cut to 40; a return's goes whole
    const QString Nombre = D.EsAlbaran ? D.Nombre1.left(40) : D.Nombre1;

    // The empty entries for listaBultos and listaInformacionAdicional hold a place: the loop below
    // swaps them for arrays, so their position here decides where those arrays land in the
    // request.
    const std::vector<std::pair<const char*, QString>> Textos{
        {"solicitante", R.CodigoCliente},
        {"canalEntrada", {}},
        {"numEnvio", {}},
        {"ref", ReferenciaCEX(D, A.OpcionReferencia)},
        {"refCliente", {}},
        {"fecha", Hoy.toString(QStringLiteral("ddMMyyyy"))},
        {"codRte", R.CodigoRemitente},
        {"nomRte", R.RazonSocial},
        {"nifRte", R.Nif},
        {"dirRte", R.Direccion},
        {"pobRte", R.Localidad},
        {"codPosNacRte", R.CodigoPostal},
        {"paisISORte", QStringLiteral("ES")},
        {"codPosIntRte", {}},
        {"contacRte", QStringLiteral("ninguno")},
        {"telefRte", R.Telefono1},
        {"emailRte", R.Email1},
        {"codDest", Debidos ? D.TarjetaCliente : QString()},
        {"nomDest", Nombre},
        {"nifDest", D.Nif},
        {"dirDest", D.Direccion1},
        {"pobDest", D.Poblacion},
        {"codPosNacDest", D.CodigoPostal},
        {"paisISODest", D.CodigoPais},
        {"codPostIntDest", {}},
        {"contacDest", Contacto},
        {"telefDest", D.Telefono1},
        {"emailDest", D.Mail},
        {"contacOtrs", {}},
        {"telefOtrs", D.Movil},
        {"emailOtrs", {}},
        {"observac", D.Notas},
        {"numBultos", QString::number(D.Bultos)},
        {"kilos", KilosCEX(D.Peso)},
        {"volumen", {}},
        {"alto", {}},
        {"largo", {}},
        {"ancho", {}},
        {"producto", Producto},
        {"portes", Debidos ? QStringLiteral("D") : QStringLiteral("P")},
        {"reembolso", ImporteCEX(D.Reembolso)},
        {"entrSabado", D.EntregarSabados != 0 ? QStringLiteral("S") : QStringLiteral("N")},
        {"seguro", {}},
        {"numEnvioVuelta", {}},
        {"listaBultos", {}},
        {"codDirecDestino", {}},
        {"password", {}},
        {"listaInformacionAdicional", {}},
    };

    nlohmann::ordered_json J = nlohmann::ordered_json::object();
    for (const auto& [Miembro, Valor] : Textos) {
        const std::string Nombre(Miembro);
        if (Nombre == "listaBultos") {
            nlohmann::ordered_json Lista = nlohmann::ordered_json::array();
            // The list and numBultos come from the same count: 3 packages give entries 1, 2 and 3,
            // and zero gives an empty array.
            for (int Orden = 1; Orden <= D.Bultos; ++Orden) Lista.push_back(Bulto(Orden));
            J[Nombre] = std::move(Lista);
            continue;
        }
        if (Nombre == "listaInformacionAdicional") {
            nlohmann::ordered_json Info = nlohmann::ordered_json::object();
            Info["tipoEtiqueta"] = "1";
            Info["etiquetaPDF"] = "N";
            J[Nombre] = nlohmann::ordered_json::array({Info});
            continue;
        }
        QString Texto = Valor;
        // The sign goes before the cuts below, so a contact of 41 characters with one "º" keeps
        // its other 40. The note's nomDest was cut earlier, so there a removed sign can leave
        // fewer than 40.
        if (SinOrdinal().count(Nombre)) Texto.remove(u'º');
        if (Nombre == "contacDest") Texto.truncate(40);
        if (Nombre == "telefDest") Texto.truncate(15);
        if (Nombre == "emailDest" || Nombre == "telefOtrs") Texto.truncate(75);
        J[Nombre] = Utf8(Texto);
    }
    return J;
}

nlohmann::ordered_json PeticionEtiquetas(const QString& CodigoRemitente,
                                         const QString& NumeroEnvio) {
    nlohmann::ordered_json J = nlohmann::ordered_json::object();
    // The key is the sender code, not the customer code that the recording request sends as
    // solicitante.
    J["keyCli"] = Utf8(CodigoRemitente);
    J["nenvio"] = Utf8(NumeroEnvio);
    J["tipo"] = "1";
    return J;
}

}  // namespace cex
