#pragma once
// The requests a one-shot send made, kept in a file so that a bare process sends them again.
#include "platform/http/client.h"

#include <QByteArray>
#include <QDataStream>
#include <QFile>
#include <QString>

#include <vector>

namespace bench {

// One request as the program sent it, to be sent again bare.
struct PeticionHttp {
    QString direccion;
    http::Headers cabeceras;
    QByteArray cuerpo;
};

inline bool GuardarPeticiones(const QString& fichero, const std::vector<PeticionHttp>& lista) {
    QFile f(fichero);
    if (!f.open(QIODevice::WriteOnly)) return false;
    QDataStream s(&f);
    s << qint32(lista.size());
    for (const PeticionHttp& p : lista) {
        s << p.direccion << p.cuerpo << qint32(p.cabeceras.size());
        for (const auto& [nombre, valor] : p.cabeceras) s << nombre << valor;
    }
    return s.status() == QDataStream::Ok;
}

inline bool LeerPeticiones(const QString& fichero, std::vector<PeticionHttp>& lista) {
    QFile f(fichero);
    if (!f.open(QIODevice::ReadOnly)) return false;
    QDataStream s(&f);
    qint32 n = 0;
    s >> n;
    for (qint32 i = 0; i < n && s.status() == QDataStream::Ok; ++i) {
        PeticionHttp p;
        qint32 c = 0;
        s >> p.direccion >> p.cuerpo >> c;
        for (qint32 j = 0; j < c && s.status() == QDataStream::Ok; ++j) {
            QByteArray nombre, valor;
            s >> nombre >> valor;
            p.cabeceras.emplace_back(nombre, valor);
        }
        lista.push_back(std::move(p));
    }
    return s.status() == QDataStream::Ok;
}

// Sends each request on a fresh connection; false at the first answer that is not 200.
inline bool EnviarPeticiones(const std::vector<PeticionHttp>& peticiones) {
    for (const PeticionHttp& p : peticiones) {
        const http::Response r =
            http::Client(http::Timeouts{2000, 5000}).post(p.direccion, p.cuerpo, p.cabeceras);
        if (r.status != 200) return false;
    }
    return true;
}

}  // namespace bench
