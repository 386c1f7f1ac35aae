#include "platform/http/client.h"

#include "platform/files/appfolder.h"
#include "platform/files/inifile.h"

#include <QUrl>

#include <curl/curl.h>

#include <memory>
#include <mutex>

namespace http {
namespace {

const QString kSettingsFile = QStringLiteral("Ruvalo.ini");
const QString kSection = QStringLiteral("HTTP");

void initialiseOnce() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

int positiveOr(const files::IniFile& ini, const QString& key, int defaultValue) {
    const int value = ini.readInteger(kSection, key, defaultValue);
    return value < 1 ? defaultValue : value;
}

QString shownAddress(const QString& url) {
    return QUrl(url).toDisplayString(QUrl::RemoveUserInfo | QUrl::RemoveQuery |
                                     QUrl::RemoveFragment);
}

QString seconds(int ms) {
    QString text = QString::number(ms / 1000.0, 'f', ms % 1000 == 0 ? 0 : 3);
    if (text.contains(u'.')) {
        while (text.endsWith(u'0')) text.chop(1);
        text.replace(u'.', u',');
    }
    return text;
}

size_t appendBody(char* data, size_t size, size_t count, void* target) {
    static_cast<QByteArray*>(target)->append(data, static_cast<qsizetype>(size * count));
    return size * count;
}

struct EasyDeleter {
    void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};
struct ListDeleter {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

}  // namespace

Timeouts timeoutsFromSettings() {
    const files::IniFile ini(files::besideExecutable(kSettingsFile));
    const Timeouts defaults;
    return {positiveOr(ini, QStringLiteral("ConexionMs"), defaults.connectMs),
            positiveOr(ini, QStringLiteral("EsperaMs"), defaults.totalMs)};
}

Error::Error(Kind kind, const QString& message)
    : std::runtime_error(message.toStdString()), kind_(kind) {}

Client::Client(Timeouts timeouts) : timeouts_(timeouts) {}

Response Client::post(const QString& url, const QByteArray& body, const Headers& headers) const {
    initialiseOnce();
    const QString shown = shownAddress(url);
    std::unique_ptr<CURL, EasyDeleter> handle(curl_easy_init());
    if (!handle)
        throw Error(Error::Kind::Other,
                    QStringLiteral("No se ha podido preparar la comunicación con %1.").arg(shown));
    CURL* curl = handle.get();

    std::unique_ptr<curl_slist, ListDeleter> list;
    auto addHeader = [&list](const QByteArray& line) {
        curl_slist* grown = curl_slist_append(list.get(), line.constData());
        if (!grown) throw std::bad_alloc();
        (void)list.release();
        list.reset(grown);
    };
    for (const auto& [name, value] : headers) {
        // A line break would let a value add headers of its own.
        const QByteArray line = name + ": " + value;
        if (name.isEmpty() || name.contains(':') || line.contains('\r') || line.contains('\n') ||
            line.contains('\0'))
            throw Error(
                Error::Kind::Other,
                QStringLiteral("La cabecera HTTP %1 no es válida.").arg(QString::fromLatin1(name)));
        addHeader(line);
    }
    addHeader("Expect:");  // no 100-continue round trip

    const QByteArray address = url.toUtf8();
    Response response;
    char errorText[CURL_ERROR_SIZE] = {};
    curl_easy_setopt(curl, CURLOPT_URL, address.constData());
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_POST, 1L);
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body.constData());
    curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, list.get());
    curl_easy_setopt(curl, CURLOPT_ACCEPT_ENCODING, "gzip, deflate");
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(timeouts_.connectMs));
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, static_cast<long>(timeouts_.totalMs));
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);  // time-outs without signals: any thread
    curl_easy_setopt(curl, CURLOPT_NOPROXY, "127.0.0.1,localhost,::1");
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errorText);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, appendBody);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &response.body);

    const CURLcode result = curl_easy_perform(curl);
    if (result != CURLE_OK) {
        const QString detail =
            QString::fromUtf8(errorText[0] ? errorText : curl_easy_strerror(result));
        switch (result) {
            case CURLE_OPERATION_TIMEDOUT: {
                curl_off_t connected = 0;
                curl_easy_getinfo(curl, CURLINFO_CONNECT_TIME_T, &connected);
                if (connected == 0)
                    throw Error(Error::Kind::Timeout,
                                QStringLiteral("No se ha podido conectar con %1 en %2 segundos.")
                                    .arg(shown, seconds(timeouts_.connectMs)));
                throw Error(Error::Kind::Timeout,
                            QStringLiteral("El servidor %1 no ha respondido en %2 segundos.")
                                .arg(shown, seconds(timeouts_.totalMs)));
            }
            case CURLE_COULDNT_CONNECT:
                throw Error(
                    Error::Kind::Connect,
                    QStringLiteral("No se ha podido conectar con %1 (%2).").arg(shown, detail));
            case CURLE_GOT_NOTHING:
                throw Error(Error::Kind::Other,
                            QStringLiteral("El servidor %1 ha cerrado la conexión sin responder.")
                                .arg(shown));
            case CURLE_COULDNT_RESOLVE_HOST:
            case CURLE_COULDNT_RESOLVE_PROXY:
                throw Error(
                    Error::Kind::Resolve,
                    QStringLiteral("No se encuentra el servidor de %1 (%2).").arg(shown, detail));
            case CURLE_PEER_FAILED_VERIFICATION:
            case CURLE_SSL_CONNECT_ERROR:
            case CURLE_SSL_CERTPROBLEM:
            case CURLE_SSL_CACERT_BADFILE:
                throw Error(Error::Kind::Certificate,
                            QStringLiteral("No se ha podido comprobar el certificado de %1 (%2).")
                                .arg(shown, detail));
            default:
                throw Error(
                    Error::Kind::Other,
                    QStringLiteral("Error de comunicación con %1 (%2).").arg(shown, detail));
        }
    }
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &response.status);
    const char* type = nullptr;
    curl_easy_getinfo(curl, CURLINFO_CONTENT_TYPE, &type);
    if (type) response.contentType = type;
    return response;
}

}  // namespace http
