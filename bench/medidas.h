#pragma once
// What the benchmarks share: rounds, medians, goals and the heap in use.
#include <malloc.h>

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace bench {

// Each figure is the median of this many timed rounds, after one warm-up.
inline constexpr int kRondas = 6;

inline double mediana(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// One warm-up run of `f`, then the median of kRondas runs (each returns its time).
inline double medianaDe(const std::function<double()>& f) {
    f();
    std::vector<double> t;
    for (int i = 0; i < kRondas; ++i) t.push_back(f());
    return mediana(t);
}

// Each side's times over one warm-up round, in the order given, and then `rondas` rounds. Each
// round starts one side further on, so that no side always runs first (just after the previous
// round's last side) and pays for what that leaves behind.
inline std::vector<std::vector<double>> tiemposPorRondas(
    const std::vector<std::function<double()>>& lados, int rondas) {
    for (const auto& f : lados) f();
    std::vector<std::vector<double>> t(lados.size());
    for (int r = 0; r < rondas; ++r)
        for (size_t k = 0; k < lados.size(); ++k) {
            const size_t i = (size_t(r) + k) % lados.size();
            t[i].push_back(lados[i]());
        }
    return t;
}

// Several sides measured round by round, so that each round's figures share the machine's
// state: one warm-up round, then kRondas rounds; the median of each side.
inline std::vector<double> medianasPorRondas(const std::vector<std::function<double()>>& lados,
                                             int rondas = kRondas) {
    const std::vector<std::vector<double>> t = tiemposPorRondas(lados, rondas);
    std::vector<double> out;
    for (const auto& v : t) out.push_back(mediana(v));
    return out;
}

// One side's rounds: fastest, median and slowest.
struct Lado {
    double minimo = 0;
    double mediana = 0;
    double maximo = 0;
    std::string texto() const {
        char b[96];
        std::snprintf(b, sizeof b, "%.2f / %.2f / %.2f", minimo, mediana, maximo);
        return b;
    }
};
using Rondas = std::vector<Lado>;

// As medianasPorRondas, keeping each side's fastest and slowest round beside its median.
inline Rondas rondasPorLados(const std::vector<std::function<double()>>& lados,
                             int rondas = kRondas) {
    const std::vector<std::vector<double>> t = tiemposPorRondas(lados, rondas);
    Rondas out;
    for (const auto& v : t)
        out.push_back({*std::min_element(v.begin(), v.end()), mediana(v),
                       *std::max_element(v.begin(), v.end())});
    return out;
}

inline const char* cumple(double valor, double meta) {
    return valor <= meta ? "met" : "NOT met";
}

// Bytes the heap holds for the program (small blocks and mapped ones).
inline size_t bytesEnUso() {
    const struct mallinfo2 m = mallinfo2();
    return m.uordblks + m.hblkhd;
}

}  // namespace bench
