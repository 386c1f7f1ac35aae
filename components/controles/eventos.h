#pragma once

#include <QChar>
#include <QPoint>
#include <Qt>

#include <functional>

class QWidget;

// The events forms hang on the in-house controls; the sender is the control itself.
namespace controles {

using EventoNotificacion = std::function<void(QWidget& sender)>;
// The handler may change `key`; 0 means it took the key and nothing else sees it.
using EventoTecla = std::function<void(QWidget& sender, int& key, Qt::KeyboardModifiers shift)>;
using EventoCaracter = std::function<void(QWidget& sender, QChar& key)>;
using EventoRaton = std::function<void(QWidget& sender, Qt::MouseButton button,
                                       Qt::KeyboardModifiers shift, QPoint pos)>;
using EventoMovimiento =
    std::function<void(QWidget& sender, Qt::KeyboardModifiers shift, QPoint pos)>;

}  // namespace controles
