/*
 * Sends blocking HTTP POSTs through libcurl and turns each outcome into a Response or an Error
 * with a Spanish message. A call to post() checks the address and headers, sets up its own handle
 * and lets libcurl push the decoded answer through appendBody() into the response body. An
 * overflow noted there is looked at before libcurl's own result, which throwFailure() translates
 * into an Error kind. Limits come from Ruvalo.ini and stay fixed in a Client once it is built. The
 * calls share only libcurl's one-time initialisation.
 */
#include "platform/http/client.h"

#include "platform/files/appfolder.h"
#include "platform/files/inifile.h"

#include <QUrl>

#include <curl/curl.h>

#include <cerrno>
#include <memory>
#include <mutex>

namespace http {
namespace {

const QString kSettingsFile = QStringLiteral("Ruvalo.ini");
const QString kSection = QStringLiteral("HTTP");

// libcurl needs its global set-up before the first handle is made. call_once makes threads that
// arrive together wait until it has finished.
void initialiseOnce() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// Replaces zero and negative values as well as missing ones. The default itself is not checked, so
// maxBodyFromSettings() can pass 0 to learn that no usable value was there.
int positiveOr(const files::IniFile& ini, const QString& key, int defaultValue) {
    const int value = ini.readInteger(kSection, key, defaultValue);
    return value < 1 ? defaultValue : value;
}

// Writes milliseconds as seconds with a decimal comma and no trailing zeros: 10000 gives "10",
// 1500 goes from "1.500" to "1.5" and then "1,5".
QString seconds(int ms) {
    QString text = QString::number(ms / 1000.0, 'f', ms % 1000 == 0 ? 0 : 3);
    // Only a text with decimals may lose zeros; without this test "10" would become "1".
    if (text.contains(u'.')) {
        while (text.endsWith(u'0')) text.chop(1);
        text.replace(u'.', u',');
    }
    return text;
}

// The body as it arrives, decoded, up to the maximum; a piece beyond it stops the transfer.
struct BodySink {
    QByteArray* body;
    qint64 maximum;
    // Tells post() that the transfer was stopped by the limit here and not by a network failure.
    bool overflowed = false;
};

// libcurl calls this for each piece, and the return value must equal the piece's size for the
// transfer to go on.
size_t appendBody(char* data, size_t size, size_t count, void* target) {
    auto* sink = static_cast<BodySink*>(target);
    const qint64 piece = static_cast<qint64>(size * count);
    // A body of exactly the maximum is accepted. With a maximum of 10 and 8 bytes held, a piece of
    // 5 would make 13, so its first 2 bytes are kept and the transfer stops.
    if (sink->body->size() + piece > sink->maximum) {
        sink->body->append(data, static_cast<qsizetype>(sink->maximum - sink->body->size()));
        sink->overflowed = true;
        // The piece cannot be empty here, so 0 differs from its size and libcurl ends the call
        // with CURLE_WRITE_ERROR.
        return 0;
    }
    sink->body->append(data, static_cast<qsizetype>(piece));
    return size * count;
}

// Whole megabytes read as such, 33554432 as "32 MB"; other values keep their exact byte count,
// 1572864 as "1572864 bytes".
QString size(qint64 bytes) {
    constexpr qint64 mb = 1024 * 1024;
    return bytes % mb == 0 ? QStringLiteral("%1 MB").arg(bytes / mb)
                           : QStringLiteral("%1 bytes").arg(bytes);
}

// Why a call had no answer, in Spanish; the library's own text never reaches the user.
[[noreturn]] void throwFailure(CURL* curl, CURLcode result, const QString& shown,
                               const Timeouts& timeouts) {
    using Kind = Error::Kind;
    // Each case throws, so none needs a break. The handle must still be alive, since two of the
    // cases ask it for details of the failed call.
    switch (result) {
        case CURLE_OPERATION_TIMEDOUT: {
            // The connect time stays 0 until the connection is made, which tells a server that was
            // never reached from one that accepted the connection but did not finish its answer in
            // time.
            curl_off_t connected = 0;
            curl_easy_getinfo(curl, CURLINFO_CONNECT_TIME_T, &connected);
            if (connected == 0)
                throw Error(Kind::Timeout,
                            QStringLiteral("No se ha podido conectar con %1 en %2 segundos.")
                                .arg(shown, seconds(timeouts.connectMs)));
            throw Error(Kind::Timeout,
                        QStringLiteral("El servidor %1 no ha respondido en %2 segundos.")
                            .arg(shown, seconds(timeouts.totalMs)));
        }
        case CURLE_COULDNT_CONNECT: {
            long osError = 0;
            // libcurl reports one code for all failed connects; the system's errno separates a
            // refusal from a missing route.
            curl_easy_getinfo(curl, CURLINFO_OS_ERRNO, &osError);
            if (osError == ECONNREFUSED)
                throw Error(Kind::Connect,
                            QStringLiteral("No se ha podido conectar con %1: el servidor ha "
                                           "rechazado la conexión.")
                                .arg(shown));
            if (osError == ENETUNREACH || osError == EHOSTUNREACH)
                throw Error(Kind::Connect,
                            QStringLiteral("No se ha podido conectar con %1: no hay ruta de red "
                                           "hasta el servidor.")
                                .arg(shown));
            throw Error(Kind::Connect,
                        QStringLiteral("No se ha podido conectar con %1.").arg(shown));
        }
        case CURLE_COULDNT_RESOLVE_HOST:
        case CURLE_COULDNT_RESOLVE_PROXY:
            throw Error(Kind::Resolve,
                        QStringLiteral("No se encuentra el servidor de %1: su nombre no existe o "
                                       "no hay servidor de nombres.")
                            .arg(shown));
        case CURLE_PEER_FAILED_VERIFICATION:
        case CURLE_SSL_CERTPROBLEM:
        case CURLE_SSL_CACERT_BADFILE:
        case CURLE_SSL_ISSUER_ERROR:
        case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
        case CURLE_SSL_INVALIDCERTSTATUS:
            throw Error(Kind::Certificate,
                        QStringLiteral("No se ha podido comprobar el certificado de %1: no es "
                                       "válido, ha caducado, es de otro servidor o no lo firma "
                                       "una autoridad reconocida.")
                            .arg(shown));
        case CURLE_SSL_CONNECT_ERROR:
        case CURLE_SSL_CIPHER:
        case CURLE_USE_SSL_FAILED:
            throw Error(Kind::Certificate,
                        QStringLiteral("No se ha podido establecer una conexión segura con %1.")
                            .arg(shown));
        case CURLE_GOT_NOTHING:
            throw Error(
                Kind::Reset,
                QStringLiteral("El servidor %1 ha cerrado la conexión sin responder.").arg(shown));
        case CURLE_SEND_ERROR:
        case CURLE_RECV_ERROR:
        case CURLE_PARTIAL_FILE:
            throw Error(Kind::Reset,
                        QStringLiteral("La conexión con %1 se ha cortado antes de terminar la "
                                       "respuesta.")
                            .arg(shown));
        case CURLE_URL_MALFORMAT:
            throw Error(Kind::Other, QStringLiteral("La dirección %1 no es válida.").arg(shown));
        case CURLE_UNSUPPORTED_PROTOCOL:  // the scheme was checked: an answer of HTTP/0.9
        case CURLE_WEIRD_SERVER_REPLY:
        case CURLE_BAD_CONTENT_ENCODING:
            throw Error(Kind::Other,
                        QStringLiteral("El servidor %1 ha respondido algo que no es HTTP válido.")
                            .arg(shown));
        // Keeps libcurl's number in the message so that a failure without a text of its own can
        // still be identified.
        default:
            throw Error(Kind::Other, QStringLiteral("Error de comunicación con %1 (código %2).")
                                         .arg(shown, QString::number(int(result))));
    }
}

// Lets unique_ptr clean up the handle on every way out of post(), thrown errors included.
struct EasyDeleter {
    void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};
struct ListDeleter {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

}  // namespace

QString shownAddress(const QString& url) {
    const QUrl parsed(url);
    if (parsed.isValid() && !parsed.host().isEmpty())
        return parsed.toDisplayString(QUrl::RemoveUserInfo | QUrl::RemoveQuery |
                                      QUrl::RemoveFragment);
    // not an address QUrl takes (no scheme, a port without one): as written, less what may hold
    // a password or a token
    QString text = url.trimmed();
    // Cut these first: a '/' or '@' inside a query would otherwise shift the host's bounds found
    // below. "user:pw@host:80/a?k=1" becomes "user:pw@host:80/a" here and "host:80/a" at the end.
    for (const QChar end : {u'?', u'#'}) {
        const qsizetype at = text.indexOf(end);
        if (at >= 0) text.truncate(at);
    }
    const qsizetype scheme = text.indexOf(QLatin1String("://"));
    const qsizetype hostStart = scheme >= 0 ? scheme + 3 : 0;
    qsizetype hostEnd = text.indexOf(u'/', hostStart);
    if (hostEnd < 0) hostEnd = text.size();
    // Searches backwards from the end of the host part, so an '@' within the password is removed
    // with it while one in the path stays. The size test matters for a text such as "/a@b": a
    // start of -1 would mean the last character and find the '@' in the path.
    const qsizetype at = hostEnd > hostStart ? text.lastIndexOf(u'@', hostEnd - 1) : -1;
    if (at >= hostStart) text.remove(hostStart, at + 1 - hostStart);
    return text;
}

// The widening to qint64 comes before the multiplication, so settings of 2048 MB and more do not
// overflow an int.
qint64 maxBodyFromSettings() {
    const files::IniFile ini(files::besideExecutable(kSettingsFile));
    const int mb = positiveOr(ini, QStringLiteral("MaximoRespuestaMB"), 0);
    return mb > 0 ? qint64(mb) * 1024 * 1024 : kDefaultMaxBodyBytes;
}

Timeouts timeoutsFromSettings() {
    const files::IniFile ini(files::besideExecutable(kSettingsFile));
    const Timeouts defaults;
    return {positiveOr(ini, QStringLiteral("ConexionMs"), defaults.connectMs),
            positiveOr(ini, QStringLiteral("EsperaMs"), defaults.totalMs)};
}

// The text is stored as UTF-8 in the base class, which is what message() decodes again.
Error::Error(Kind kind, const QString& message, QByteArray partialBody)
    : std::runtime_error(message.toStdString()),
      kind_(kind),
      partialBody_(std::move(partialBody)) {}

// Timeout is not among these kinds because it covers both a connection never made and an answer
// that never came. Reset can likewise follow a request already sent.
bool nothingSent(const Error& error) {
    switch (error.kind()) {
        case Error::Kind::Connect:
        case Error::Kind::Resolve:
        case Error::Kind::Certificate: return true;
        default: return false;
    }
}

// A maximum of 0 or less takes the default, so appendBody() has a positive limit to work with.
Client::Client(Timeouts timeouts, qint64 maxBodyBytes)
    : timeouts_(timeouts), maxBodyBytes_(maxBodyBytes > 0 ? maxBodyBytes : kDefaultMaxBodyBytes) {}

Response Client::post(const QString& url, const QByteArray& body, const Headers& headers) const {
    initialiseOnce();
    const QString shown = shownAddress(url);
    // Checked before libcurl sees the address, since libcurl would guess a scheme for one without
    // any. "host/x" has an empty scheme and is refused.
    const QString scheme = QUrl(url).scheme().toLower();
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https"))
        throw Error(Error::Kind::Other,
                    QStringLiteral("La dirección %1 no es http ni https.").arg(shown));
    std::unique_ptr<CURL, EasyDeleter> handle(curl_easy_init());
    if (!handle)
        throw Error(Error::Kind::Other,
                    QStringLiteral("No se ha podido preparar la comunicación con %1.").arg(shown));
    CURL* curl = handle.get();

    std::unique_ptr<curl_slist, ListDeleter> list;
    auto addHeader = [&list](const QByteArray& line) {
        // libcurl copies the line, so the temporary may go. On failure it returns null and leaves
        // the old list untouched, still owned by the unique_ptr.
        curl_slist* grown = curl_slist_append(list.get(), line.constData());
        if (!grown) throw std::bad_alloc();
        (void)list.release();
        // Appending returns the same head pointer once the list has an entry. Without the release
        // before it, reset() would free the very list it is given.
        list.reset(grown);
    };
    for (const auto& [name, value] : headers) {
        // A line break would let a value add headers of its own.
        const QByteArray line = name + ": " + value;
        // A ':' in the name would move the split between name and value, and a zero byte would cut
        // the line short in the C string. The message names the header but leaves out its value.
        if (name.isEmpty() || name.contains(':') || line.contains('\r') || line.contains('\n') ||
            line.contains('\0'))
            throw Error(
                Error::Kind::Other,
                QStringLiteral("La cabecera HTTP %1 no es válida.").arg(QString::fromLatin1(name)));
        addHeader(line);
    }
    // A name with a colon and no value makes libcurl drop the header it would otherwise add
    // itself.
    addHeader("Expect:");  // no 100-continue round trip

    const QByteArray address = url.toUtf8();
    Response response;
    // Holds a pointer into the response, so both must stay in place until the transfer is over.
    BodySink sink{&response.body, maxBodyBytes_};
    curl_easy_setopt(curl, CURLOPT_URL, address.constData());
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_POST, 1L);
    // libcurl keeps this pointer without copying, so the body must live until the transfer ends.
    // The explicit size lets it contain zero bytes or be empty.
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body.constData());
    curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, list.get());
    // Decoding happens before appendBody() is called, so the maximum counts decoded bytes and a
    // small compressed answer can still exceed it.
    curl_easy_setopt(curl, CURLOPT_ACCEPT_ENCODING, "gzip, deflate");
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(timeouts_.connectMs));
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, static_cast<long>(timeouts_.totalMs));
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);  // time-outs without signals: any thread
    // Calls to this machine go direct even when the environment sets a proxy.
    curl_easy_setopt(curl, CURLOPT_NOPROXY, "127.0.0.1,localhost,::1");
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, appendBody);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &sink);

    const CURLcode result = curl_easy_perform(curl);
    // Must come before the check of the result: a stop by appendBody() also shows as a failed call
    // and would be reported as a general communication error. The body handed over holds exactly
    // the maximum number of bytes.
    if (sink.overflowed)
        throw Error(Error::Kind::TooLarge,
                    QStringLiteral("La respuesta de %1 es mayor que el máximo de %2 que se admite.")
                        .arg(shown, size(maxBodyBytes_)),
                    std::move(response.body));
    if (result != CURLE_OK) throwFailure(curl, result, shown, timeouts_);
    // Answers such as 404 or 500 also get here, because libcurl is not told to treat them as
    // failures.
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &response.status);
    const char* type = nullptr;
    // The pointer belongs to the handle and is null when the server sent no such header, so the
    // text is copied before the handle goes.
    curl_easy_getinfo(curl, CURLINFO_CONTENT_TYPE, &type);
    if (type) response.contentType = type;
    return response;
}

}  // namespace http
