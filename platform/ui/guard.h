#pragma once

#include <QObject>

#include <cstddef>
#include <exception>
#include <functional>
#include <tuple>
#include <type_traits>
#include <utility>

// Every slot that handles a user action runs inside guard(): whatever it throws is shown through
// the registered handlers and the action ends there; no exception leaves a slot.

namespace ui {

// The operation is abandoned silently: the guard shows nothing for it. Handlers throw it too,
// once they have shown an error, to end the operation.
class Abort : public std::exception {
public:
    const char* what() const noexcept override;
};

// The text handed to the general handler for an exception that is no std::exception.
inline constexpr const char* kUnknownErrorText = "Error desconocido.";

using ErrorHandler = std::function<void(const std::exception&)>;
using ErrorClassifier = std::function<bool(const std::exception&)>;

// Which exceptions are database errors (the shell knows the database layer's type; this layer
// does not). Until set, none is.
void setDatabaseErrorClassifier(ErrorClassifier isDatabaseError);
// The handler for database errors and the one for every other exception. An empty function
// puts back the default, which shows what() through messages().error("Transportes", ...).
void setDatabaseErrorHandler(ErrorHandler handler);
void setErrorHandler(ErrorHandler handler);
// All three back to their defaults (tests).
void resetErrorHandling();

// Runs `work`, handing any exception to the handlers; true when `work` ran to its end.
// ui::Abort, thrown by `work` or by a handler, ends the call silently. A handler that fails
// otherwise is reported as a warning. A ScriptError (the scripted answers ran out or did not
// fit) is fatal: the process ends with its message, so such a test cannot pass unnoticed.
bool guard(const std::function<void()>& work) noexcept;

namespace detail {

template <typename Signal>
struct SignalArguments;
template <typename C, typename R, typename... A>
struct SignalArguments<R (C::*)(A...)> {
    using type = std::tuple<A...>;
};
template <typename C, typename R, typename... A>
struct SignalArguments<R (C::*)(A...) const> {
    using type = std::tuple<A...>;
};

template <typename F, typename Tuple, std::size_t N>
constexpr bool callableWithFirst() {
    return []<std::size_t... I>(std::index_sequence<I...>) {
        return std::is_invocable_v<F&, std::remove_reference_t<std::tuple_element_t<I, Tuple>>&...>;
    }
    (std::make_index_sequence<N>{});
}

// How many of the signal's leading arguments f takes: the most it can, as QObject::connect
// decides. Computed on f itself, so a trailing QPrivateSignal is never counted.
template <typename F, typename Tuple, std::size_t N = std::tuple_size_v<Tuple>>
constexpr std::size_t slotArity() {
    if constexpr (callableWithFirst<F, Tuple, N>()) {
        return N;
    } else {
        static_assert(N > 0, "the slot takes arguments the signal does not give");
        if constexpr (N > 0)
            return slotArity<F, Tuple, N - 1>();
        else
            return 0;
    }
}

// A slot taking exactly the signal's first sizeof...(I) arguments and running f in guard().
template <typename Tuple, typename F, std::size_t... I>
auto guardedSlot(F f, std::index_sequence<I...>) {
    return [f = std::move(f)](std::tuple_element_t<I, Tuple>... args) mutable {
        guard([&] { std::invoke(f, args...); });
    };
}

}  // namespace detail

// Connects `signal` of `sender` to `functor`, run inside guard(); the connection ends with
// `context`. The functor may take the signal's leading arguments or fewer.
template <typename Sender, typename Signal, typename Functor>
QMetaObject::Connection connectGuarded(const Sender* sender, Signal signal, const QObject* context,
                                       Functor functor,
                                       Qt::ConnectionType type = Qt::AutoConnection) {
    using Arguments = typename detail::SignalArguments<Signal>::type;
    constexpr std::size_t arity = detail::slotArity<Functor, Arguments>();
    return QObject::connect(
        sender, signal, context,
        detail::guardedSlot<Arguments>(std::move(functor), std::make_index_sequence<arity>{}),
        type);
}

// Ends every connection from `window`'s descendants to `window` itself. A dialog calls it in
// its destructor: QDialog's own destructor hides the dialog after the derived one has run, and
// the editor that loses the focus then signals into a window whose members are gone.
void disconnectFromChildren(QObject& window);

}  // namespace ui
