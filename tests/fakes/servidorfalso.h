#pragma once

#include <httplib.h>

#include <QByteArray>
#include <QDomDocument>
#include <QDomElement>
#include <QString>
#include <QStringList>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace fakes {

// The checks the SOAP fakes share on a request.
inline const QString kEspacioSoap11 = QStringLiteral("http://schemas.xmlsoap.org/soap/envelope/");
// "text/xml" declared in UTF-8.
void RevisarTipoXml(const QByteArray& TipoContenido, QStringList& Problemas);
// The bytes are UTF-8.
void RevisarUtf8(const QByteArray& Cuerpo, QStringList& Problemas);
// The body read into `Documento` with namespaces; false, with the problem noted, when it is not
// XML.
bool LeerXml(const QByteArray& Cuerpo, QDomDocument& Documento, QStringList& Problemas);
// The body's SOAP 1.1 envelope; null, with the problem noted, when the body is not XML or its
// root is not an envelope.
QDomElement SobreSoap11(const QByteArray& Cuerpo, QDomDocument& Documento, QStringList& Problemas);
// The child elements, in order.
std::vector<QDomElement> Hijos(const QDomNode& Padre);
// A SOAPAction header's value without the quotes around it.
QByteArray SinComillas(const QByteArray& Accion);

// What every fake courier service shares: an HTTP server on 127.0.0.1 on a free port, on a thread
// of its own, and its script of answers and the requests it received, behind one lock. The fake
// declares it as its state's last member, so the server stops before the rest goes.
template <typename TRespuesta, typename TPeticion>
class ServidorFalso {
public:
    using Manejador = std::function<void(const httplib::Request&, httplib::Response&)>;

    // Serves every path of those methods with `Atender`; `Nombre` names the courier in errors.
    ServidorFalso(const char* Nombre, const Manejador& Atender,
                  const std::vector<std::string>& Metodos = {"POST"}) {
        // every request counts its arrival and waits while the test holds the service
        const Manejador Retenible = [this, Atender](const httplib::Request& Req,
                                                    httplib::Response& Res) {
            {
                std::unique_lock Bloqueo(Cerrojo);
                const int Numero = ++Llegadas_;
                Liberar_.notify_all();
                Liberar_.wait(Bloqueo, [this, Numero] {
                    return RetenerDesde_ == 0 || Numero < RetenerDesde_ || Terminando_;
                });
            }
            Atender(Req, Res);
        };
        for (const std::string& M : Metodos) {
            if (M == "POST") Servidor_.Post(".*", Retenible);
            if (M == "GET") Servidor_.Get(".*", Retenible);
            if (M == "PUT") Servidor_.Put(".*", Retenible);
        }
        Puerto_ = Servidor_.bind_to_any_port("127.0.0.1");
        if (Puerto_ <= 0)
            throw std::runtime_error(std::string("el servidor falso de ") + Nombre +
                                     " no tiene puerto");
        Hilo_ = std::thread([this] {
            Servidor_.listen_after_bind();
            Acabado_ = true;
        });
        // stop() only reaches a server that is already running.
        while (!Servidor_.is_running() && !Acabado_) std::this_thread::yield();
    }

    ~ServidorFalso() {
        {
            std::lock_guard Bloqueo(Cerrojo);
            Terminando_ = true;
        }
        Liberar_.notify_all();
        Servidor_.stop();
        if (Hilo_.joinable()) Hilo_.join();
    }

    ServidorFalso(const ServidorFalso&) = delete;
    ServidorFalso& operator=(const ServidorFalso&) = delete;

    int Puerto() const { return Puerto_; }

    // The requests from the `Llegada`-th on (counting from 1 since the fake started) wait,
    // unanswered and unread, until let go with 0.
    void RetenerDesde(int Llegada) {
        {
            std::lock_guard Bloqueo(Cerrojo);
            RetenerDesde_ = Llegada;
        }
        Liberar_.notify_all();
    }
    // Waits until `Cuantas` requests have arrived in all (held ones too); false after `EsperaMs`.
    bool EsperarLlegadas(int Cuantas, int EsperaMs) {
        std::unique_lock Bloqueo(Cerrojo);
        return Liberar_.wait_for(Bloqueo, std::chrono::milliseconds(EsperaMs),
                                 [&] { return Llegadas_ >= Cuantas; });
    }
    int Llegadas() const {
        std::lock_guard Bloqueo(Cerrojo);
        return Llegadas_;
    }

    void Encolar(const TRespuesta& Respuesta) {
        std::lock_guard Bloqueo(Cerrojo);
        Guion.push_back(Respuesta);
    }
    int Pendientes() const {
        std::lock_guard Bloqueo(Cerrojo);
        return static_cast<int>(Guion.size());
    }
    std::vector<TPeticion> Peticiones() const {
        std::lock_guard Bloqueo(Cerrojo);
        return Recibidas;
    }

    // The handler's steps, holding the lock. The next scripted answer, taken from the script;
    // with none left the request is kept with that problem and answered HTTP 500.
    std::optional<TRespuesta> Siguiente(TPeticion& Peticion, httplib::Response& Res) {
        if (Guion.empty()) {
            Peticion.Problemas << QStringLiteral("no quedaba respuesta en el guion");
            Recibidas.push_back(Peticion);
            Res.status = 500;
            Res.set_content("sin guion", "text/plain");
            return std::nullopt;
        }
        TRespuesta Respuesta = Guion.front();
        Guion.pop_front();
        return Respuesta;
    }
    // The request kept and answered with `Cuerpo`, which it keeps too.
    void Responder(TPeticion Peticion, httplib::Response& Res, int Codigo, const QByteArray& Cuerpo,
                   const QByteArray& Tipo) {
        Peticion.CuerpoRespuesta = Cuerpo;
        Recibidas.push_back(std::move(Peticion));
        Res.status = Codigo;
        Res.set_content(Cuerpo.toStdString(), Tipo.toStdString());
    }
    // A service that never answers: the request kept and the handler, holding `Bloqueo`, held
    // until the fake is destroyed.
    void NoResponder(const TPeticion& Peticion, std::unique_lock<std::mutex>& Bloqueo,
                     httplib::Response& Res) {
        Recibidas.push_back(Peticion);
        Liberar_.wait(Bloqueo, [this] { return Terminando_; });
        Res.status = 503;
    }

    // The handler's, under the lock.
    mutable std::mutex Cerrojo;
    std::deque<TRespuesta> Guion;
    std::vector<TPeticion> Recibidas;

private:
    httplib::Server Servidor_;
    int Puerto_ = 0;
    std::thread Hilo_;
    std::condition_variable Liberar_;
    bool Terminando_ = false;
    int RetenerDesde_ = 0;
    int Llegadas_ = 0;
    std::atomic<bool> Acabado_{false};
};

}  // namespace fakes
