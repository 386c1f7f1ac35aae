// Decoding a raw label of escaped graphics (a printer-language image: "\xNN" and "\NNN" bytes
// between commands) against a plain copy of the same number of characters to bytes, the least
// any decoder must do. Prints the times and the ratio.
//
//   bench_escapes            a 1 MB label, 20 rounds
//   bench_escapes --smoke    a 64 KB label, 2 rounds, to check that it runs
#include "platform/print/escapes.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QString>

#include <cstdio>
#include <cstring>

namespace {

QString Etiqueta(qsizetype Caracteres) {
    QString T;
    T.reserve(Caracteres + 64);
    T += QStringLiteral("^XA^FO20,20^GFA,");
    unsigned Semilla = 12345;
    while (T.size() < Caracteres) {
        Semilla = Semilla * 1103515245u + 12345u;
        const unsigned B = (Semilla >> 16) & 0xFF;
        if (B % 3 == 0)
            T += QStringLiteral("\\%1").arg(B, 3, 10, QLatin1Char('0'));
        else if (B % 3 == 1)
            T += QStringLiteral("\\x%1").arg(B, 2, 16, QLatin1Char('0'));
        else
            T += QChar(u'A' + B % 26);
    }
    T += QStringLiteral("^FS^XZ");
    return T;
}

}  // namespace

int main(int argc, char** argv) {
    const bool Smoke = argc > 1 && std::strcmp(argv[1], "--smoke") == 0;
    const qsizetype Tamano = Smoke ? 64 * 1024 : 1024 * 1024;
    const int Rondas = Smoke ? 2 : 20;
    const QString Texto = Etiqueta(Tamano);

    QElapsedTimer Reloj;
    QByteArray Bytes;
    qint64 Total = 0;
    Reloj.start();
    for (int R = 0; R < Rondas; ++R) {
        if (!print::decodeEscapes(Texto, Bytes)) {
            std::fprintf(stderr, "the label did not decode\n");
            return 1;
        }
        Total += Bytes.size();
    }
    const qint64 Decodificar = Reloj.nsecsElapsed();

    QByteArray Copia;
    qint64 TotalCopia = 0;
    Reloj.restart();
    for (int R = 0; R < Rondas; ++R) {
        Copia.resize(Texto.size());
        const QChar* D = Texto.constData();
        char* S = Copia.data();
        for (qsizetype I = 0; I < Texto.size(); ++I)
            S[I] = static_cast<char>(D[I].unicode() & 0xFF);
        TotalCopia += Copia.size();
    }
    const qint64 Copiar = Reloj.nsecsElapsed();

    std::printf("label of %lld characters -> %lld bytes, %d rounds\n",
                static_cast<long long>(Texto.size()), static_cast<long long>(Bytes.size()), Rondas);
    std::printf("decode: %.2f ms a label (%.1f MB/s of text)\n", Decodificar / 1e6 / Rondas,
                Texto.size() * double(Rondas) / (Decodificar / 1e9) / 1e6);
    std::printf("plain copy: %.2f ms a label\n", Copiar / 1e6 / Rondas);
    std::printf("ratio decode / copy: %.2f\n", double(Decodificar) / double(Copiar ? Copiar : 1));
    return Total > 0 && TotalCopia > 0 ? 0 : 1;
}
