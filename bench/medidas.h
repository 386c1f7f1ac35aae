#pragma once
// What the benchmarks share: rounds, medians, goals and the heap in use.
#include <malloc.h>

#include <algorithm>
#include <cstddef>
#include <functional>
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

// Several sides measured round by round, so that each round's figures share the machine's
// state: one warm-up round, then kRondas rounds; the median of each side.
inline std::vector<double> medianasPorRondas(const std::vector<std::function<double()>>& lados,
                                             int rondas = kRondas) {
    for (const auto& f : lados) f();
    std::vector<std::vector<double>> t(lados.size());
    for (int r = 0; r < rondas; ++r)
        for (size_t i = 0; i < lados.size(); ++i) t[i].push_back(lados[i]());
    std::vector<double> out;
    for (const auto& v : t) out.push_back(mediana(v));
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
