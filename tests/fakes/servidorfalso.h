#pragma once

#include <httplib.h>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace fakes {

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
        for (const std::string& M : Metodos) {
            if (M == "POST") Servidor_.Post(".*", Atender);
            if (M == "GET") Servidor_.Get(".*", Atender);
            if (M == "PUT") Servidor_.Put(".*", Atender);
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

    // Holds the handler holding `Bloqueo` until the fake is destroyed: a service that never
    // answers.
    void EsperarFin(std::unique_lock<std::mutex>& Bloqueo) {
        Liberar_.wait(Bloqueo, [this] { return Terminando_; });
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
    std::atomic<bool> Acabado_{false};
};

}  // namespace fakes
