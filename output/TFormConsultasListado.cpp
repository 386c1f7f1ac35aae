/*
 * Builds a two-page dialog that edits a template's queries and calculated fields on working
 * copies, leaving the template it was given untouched. Edits flow from the widgets through the
 * Leer methods into the vectors, and the Mostrar methods redraw the widgets from those vectors.
 * Both directions share mostrando_, which stops a redraw from being read back as an edit, and
 * actual_, the index of the query on show or -1 for none. Accepting first checks the template
 * assembled from the copies and closes only when no fault comes back; callers then collect the
 * result through Aplicado or the accessors.
 */
#include "output/TFormConsultasListado.h"

#include "platform/db/statement.h"
#include "platform/report/layout.h"
#include "platform/report/query.h"
#include "platform/ui/guard.h"
#include "platform/ui/messageservice.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

using namespace report;

namespace {

// The order is part of the contract: a position in this list is cast to ParamKind in LeerConsulta
// and back in MostrarConsulta, so reordering the texts alone would change what a stored binding
// means.
const QStringList& NombresTipos() {
    static const QStringList n = {QStringLiteral("Campo"), QStringLiteral("Texto"),
                                  QStringLiteral("Número"), QStringLiteral("Fecha")};
    return n;
}

// Auto-default is switched off because QDialog would otherwise let Enter, pressed in the name
// field, click one of these buttons.
QPushButton* Boton(QWidget* Padre, const char* Nombre, const QString& Texto) {
    auto* b = new QPushButton(Texto, Padre);
    b->setObjectName(QString::fromLatin1(Nombre));
    b->setAutoDefault(false);
    return b;
}

// The parameters a text names, upper case, each once.
QStringList ParametrosDe(const QString& Sql) {
    QStringList Nombres;
    // Names are folded to upper case, so :id and :ID give the single entry ID. LeerConsulta relies
    // on that folding when it matches old bindings by exact name.
    for (const QString& n : db::parseParameters(Sql).names)
        if (!Nombres.contains(n.toUpper())) Nombres << n.toUpper();
    return Nombres;
}

}  // namespace

// The dialog holds its own copy of the template but only a plain pointer to the runner, which
// Comprobar uses later, so the runner must outlive the dialog.
TFormConsultasListado::TFormConsultasListado(const Report& Listado, QueryRunner* Ejecutor,
                                             QWidget* parent)
    : QDialog(parent),
      listado_(Listado),
      ejecutor_(Ejecutor),
      consultas_(Listado.queries),
      calculados_(Listado.calculated) {
    setObjectName(QStringLiteral("FormConsultasListado"));
    setWindowTitle(QStringLiteral("Consultas"));
    resize(900, 560);
    auto* Principal = new QVBoxLayout(this);
    auto* Pestanas = new QTabWidget(this);
    Principal->addWidget(Pestanas, 1);

    // --- queries
    auto* PaginaConsultas = new QWidget(Pestanas);
    auto* Fila = new QHBoxLayout(PaginaConsultas);
    auto* Izquierda = new QVBoxLayout;
    lista_ = new QListWidget(PaginaConsultas);
    lista_->setObjectName(QStringLiteral("ListaConsultas"));
    Izquierda->addWidget(lista_, 1);
    auto* Nueva = Boton(PaginaConsultas, "BotonNuevaConsulta", QStringLiteral("Nueva"));
    auto* Borrar = Boton(PaginaConsultas, "BotonBorrarConsulta", QStringLiteral("Borrar"));
    auto* Botones = new QHBoxLayout;
    Botones->addWidget(Nueva);
    Botones->addWidget(Borrar);
    Izquierda->addLayout(Botones);
    Fila->addLayout(Izquierda, 1);
    auto* Form = new QFormLayout;
    nombre_ = new QLineEdit(PaginaConsultas);
    nombre_->setObjectName(QStringLiteral("NombreConsulta"));
    sql_ = new QPlainTextEdit(PaginaConsultas);
    sql_->setObjectName(QStringLiteral("TextoConsulta"));
    // MostrarConsulta and LeerConsulta address the columns by number: 0 is the name, 1 a combo box
    // with the kind, 2 the value as an ordinary cell.
    parametros_ = new QTableWidget(0, 3, PaginaConsultas);
    parametros_->setObjectName(QStringLiteral("ParametrosConsulta"));
    parametros_->setHorizontalHeaderLabels(
        {QStringLiteral("Parámetro"), QStringLiteral("Tipo"), QStringLiteral("Valor o campo")});
    parametros_->horizontalHeader()->setStretchLastSection(true);
    Form->addRow(QStringLiteral("Nombre"), nombre_);
    Form->addRow(QStringLiteral("SQL"), sql_);
    Form->addRow(QStringLiteral("Parámetros"), parametros_);
    principal_ = new QComboBox(PaginaConsultas);
    principal_->setObjectName(QStringLiteral("ConjuntoDetalle"));
    Form->addRow(QStringLiteral("Filas del detalle"), principal_);
    Fila->addLayout(Form, 3);
    Pestanas->addTab(PaginaConsultas, QStringLiteral("Consultas"));

    // --- calculated fields
    auto* PaginaCalculados = new QWidget(Pestanas);
    auto* Columna = new QVBoxLayout(PaginaCalculados);
    tablaCalculados_ = new QTableWidget(0, 2, PaginaCalculados);
    tablaCalculados_->setObjectName(QStringLiteral("CamposCalculados"));
    tablaCalculados_->setHorizontalHeaderLabels(
        {QStringLiteral("Nombre"), QStringLiteral("Expresión")});
    tablaCalculados_->horizontalHeader()->setStretchLastSection(true);
    Columna->addWidget(tablaCalculados_, 1);
    auto* Ayuda = new QLabel(
        QStringLiteral("Campos (conjunto.CAMPO), números, textos entre comillas, + - * /, & "
                       "(unir textos), = <> < <= > >=, IF(condición, sí, no), SUMA(x), "
                       "FORMATO(x, \"#,##0.00\")"),
        PaginaCalculados);
    Ayuda->setWordWrap(true);
    Columna->addWidget(Ayuda);
    auto* NuevoCampo = Boton(PaginaCalculados, "BotonNuevoCalculado", QStringLiteral("Nuevo"));
    auto* BorrarCampo = Boton(PaginaCalculados, "BotonBorrarCalculado", QStringLiteral("Borrar"));
    auto* BotonesCampos = new QHBoxLayout;
    BotonesCampos->addWidget(NuevoCampo);
    BotonesCampos->addWidget(BorrarCampo);
    BotonesCampos->addStretch(1);
    Columna->addLayout(BotonesCampos);
    Pestanas->addTab(PaginaCalculados, QStringLiteral("Campos calculados"));

    auto* Pie = new QHBoxLayout;
    Pie->addStretch(1);
    auto* Aceptar = Boton(this, "BotonAceptar", QStringLiteral("Aceptar"));
    auto* Cancelar = Boton(this, "BotonCancelar", QStringLiteral("Cancelar"));
    Pie->addWidget(Aceptar);
    Pie->addWidget(Cancelar);
    Principal->addLayout(Pie);

    ui::connectGuarded(lista_, &QListWidget::currentRowChanged, this, [this](int Fila_) {
        // Clearing and refilling the list moves its current row too. Without this test those moves
        // would call ElegirConsulta in the middle of a redraw and overwrite actual_.
        if (mostrando_) return;
        ElegirConsulta(Fila_);
    });
    ui::connectGuarded(nombre_, &QLineEdit::editingFinished, this, [this] { LeerConsulta(); });
    // The text is read at each change, while the name is read only when its editing finishes.
    // Switching queries therefore needs no separate save of the text.
    ui::connectGuarded(sql_, &QPlainTextEdit::textChanged, this, [this] { LeerConsulta(); });
    ui::connectGuarded(parametros_, &QTableWidget::itemChanged, this, [this] { LeerConsulta(); });
    ui::connectGuarded(Nueva, &QPushButton::clicked, this, [this] {
        NuevaConsulta(QStringLiteral("Consulta%1").arg(consultas_.size() + 1),
                      QStringLiteral("SELECT "));
    });
    ui::connectGuarded(Borrar, &QPushButton::clicked, this, [this] {
        if (actual_ < 0) return;
        consultas_.erase(consultas_.begin() + actual_);
        // Selects the query that moved into the freed place, or the last one. Deleting index 2 of
        // 3 gives min(2, 1) = 1; deleting the only query gives min(0, -1) = -1, which blanks the
        // editor.
        ElegirConsulta(std::min(actual_, int(consultas_.size()) - 1));
    });
    ui::connectGuarded(tablaCalculados_, &QTableWidget::itemChanged, this,
                       [this] { LeerCalculados(); });
    ui::connectGuarded(NuevoCampo, &QPushButton::clicked, this, [this] {
        NuevoCalculado(QStringLiteral("Calculado%1").arg(calculados_.size() + 1), QString("0"));
    });
    ui::connectGuarded(BorrarCampo, &QPushButton::clicked, this, [this] {
        const int f = tablaCalculados_->currentRow();
        // currentRow is -1 when no cell is current, and erasing at that position would be
        // undefined behaviour.
        if (f < 0 || f >= int(calculados_.size())) return;
        calculados_.erase(calculados_.begin() + f);
        MostrarCalculados();
    });
    ui::connectGuarded(Aceptar, &QPushButton::clicked, this, [this] {
        // A fault keeps the dialog open with the edits intact; done(1) is reached only with an
        // empty fault text.
        if (const QString Fallo = Comprobar(); !Fallo.isEmpty()) {
            ui::messages().error(QStringLiteral("Consultas"), Fallo);
            return;
        }
        done(1);
    });
    ui::connectGuarded(Cancelar, &QPushButton::clicked, this, [this] { reject(); });

    // The first call also fills the dataset combo, so the template's dataset is chosen after it,
    // once the query names are there to be found.
    ElegirConsulta(consultas_.empty() ? -1 : 0);
    MostrarCalculados();
    ElegirPrincipal(Listado.dataset);
}

// Child widgets are destroyed by the base class, after this class's vectors are gone. Their
// signals are disconnected here, while the members the handlers use still exist.
TFormConsultasListado::~TFormConsultasListado() {
    ui::disconnectFromChildren(*this);
}

QString TFormConsultasListado::Principal() const {
    // Reads the item's data and not its text, because the first entry may show a caption while its
    // data is empty.
    return principal_->currentData().toString();
}

void TFormConsultasListado::ElegirPrincipal(const QString& Nombre) {
    // the template's own dataset (the caller's) unless it is one of the queries
    QString Propio = listado_.dataset;
    if (listado_.query(Propio)) Propio.clear();
    // A null name means keep the present choice, which has to be read before clear() drops it. An
    // empty but non-null name is a real request for the entry with empty data.
    const QString Antes = principal_->count() ? Principal() : listado_.dataset;
    principal_->clear();
    principal_->addItem(Propio.isEmpty() ? QStringLiteral("(el del programa)") : Propio, Propio);
    for (const Query& q : consultas_) principal_->addItem(q.name, q.name);
    const int i = principal_->findData(Nombre.isNull() ? Antes : Nombre, Qt::UserRole,
                                       Qt::MatchFixedString);
    // The search ignores case. A name that is not found gives -1, raised to 0, so deleting the
    // query that drove the detail falls back to the first entry.
    principal_->setCurrentIndex(std::max(0, i));
}

Report TFormConsultasListado::Aplicado() const {
    Report r = listado_;
    r.queries = consultas_;
    r.calculated = calculados_;
    r.dataset = Principal();
    return r;
}

QString TFormConsultasListado::Comprobar() const {
    return templateFault(Aplicado(), ejecutor_);
}

void TFormConsultasListado::NuevaConsulta(const QString& Nombre, const QString& Sql) {
    Query q;
    q.name = Nombre;
    q.sql = Sql;
    // Each parameter starts as Text with an empty value; EnlazarParametro or the table binds it
    // afterwards.
    for (const QString& p : ParametrosDe(Sql)) q.params.push_back({p, ParamKind::Text, {}});
    consultas_.push_back(q);
    ElegirConsulta(int(consultas_.size()) - 1);
}

void TFormConsultasListado::ElegirConsulta(int Indice) {
    // An index outside the vector becomes -1, so the other methods need only test actual_ for
    // being negative.
    actual_ = Indice >= 0 && Indice < int(consultas_.size()) ? Indice : -1;
    MostrarConsulta();
    if (principal_) ElegirPrincipal(QString());
}

void TFormConsultasListado::EnlazarParametro(const QString& Parametro, ParamKind Tipo,
                                             const QString& Valor) {
    if (actual_ < 0) return;
    // A name the query does not have changes nothing; the table is redrawn all the same.
    for (QueryParam& p : consultas_[size_t(actual_)].params)
        if (p.name.compare(Parametro, Qt::CaseInsensitive) == 0) {
            p.kind = Tipo;
            p.value = Valor;
        }
    MostrarConsulta();
}

void TFormConsultasListado::NuevoCalculado(const QString& Nombre, const QString& Expresion) {
    calculados_.push_back({Nombre, Expresion});
    MostrarCalculados();
}

void TFormConsultasListado::MostrarConsulta() {
    // Filling the widgets emits the same signals as a user's edit. With the flag set, LeerConsulta
    // returns at once and cannot store a half-filled table.
    mostrando_ = true;
    lista_->clear();
    for (const Query& q : consultas_) lista_->addItem(q.name);
    lista_->setCurrentRow(actual_);
    const Query* q = actual_ >= 0 ? &consultas_[size_t(actual_)] : nullptr;
    for (QWidget* w : std::initializer_list<QWidget*>{nombre_, sql_, parametros_})
        w->setEnabled(q != nullptr);
    nombre_->setText(q ? q->name : QString());
    // setPlainText resets the cursor and the undo history, so the text is replaced only when it
    // differs.
    if (sql_->toPlainText() != (q ? q->sql : QString())) sql_->setPlainText(q ? q->sql : QString());
    parametros_->setRowCount(q ? int(q->params.size()) : 0);
    if (q)
        for (int i = 0; i < int(q->params.size()); ++i) {
            const QueryParam& p = q->params[size_t(i)];
            auto* Nombre = new QTableWidgetItem(p.name);
            // The name is read-only because the parameters are derived from the SQL text; renaming
            // one means editing the text.
            Nombre->setFlags(Nombre->flags() & ~Qt::ItemIsEditable);
            parametros_->setItem(i, 0, Nombre);
            auto* Tipo = new QComboBox(parametros_);
            Tipo->addItems(NombresTipos());
            Tipo->setCurrentIndex(int(p.kind));
            // A combo box inside a cell does not raise the table's itemChanged, so it needs its
            // own connection, made after the initial index is set.
            ui::connectGuarded(Tipo, &QComboBox::currentIndexChanged, this,
                               [this] { LeerConsulta(); });
            parametros_->setCellWidget(i, 1, Tipo);
            parametros_->setItem(i, 2, new QTableWidgetItem(p.value));
        }
    mostrando_ = false;
}

void TFormConsultasListado::LeerConsulta() {
    if (mostrando_ || actual_ < 0) return;
    Query& q = consultas_[size_t(actual_)];
    // A copy, since q.params is rebuilt below. The table is read into it first, so the latest
    // kinds and values are what gets carried over by name.
    std::vector<QueryParam> Antes = q.params;
    for (int i = 0; i < parametros_->rowCount() && i < int(Antes.size()); ++i) {
        if (auto* Tipo = qobject_cast<QComboBox*>(parametros_->cellWidget(i, 1)))
            Antes[size_t(i)].kind = ParamKind(Tipo->currentIndex());
        if (QTableWidgetItem* Valor = parametros_->item(i, 2))
            Antes[size_t(i)].value = Valor->text();
    }
    q.name = nombre_->text().trimmed();
    q.sql = sql_->toPlainText();
    // the parameters the text names now, keeping how each one was bound
    q.params.clear();
    for (const QString& n : ParametrosDe(q.sql)) {
        // A binding survives only while the text keeps naming its parameter. Changing :ID to :IDX
        // drops the binding of ID and starts IDX as empty Text; going back to :ID starts afresh
        // too.
        QueryParam p{n, ParamKind::Text, {}};
        for (const QueryParam& a : Antes)
            if (a.name == n) p = a;
        q.params.push_back(p);
    }
    // Compares names by position. Going from {ID} to {ID, FECHA} differs in size and forces a
    // redraw; changing only a value leaves the names equal, so the cell being edited is not
    // replaced.
    bool Mismos = q.params.size() == Antes.size();
    for (size_t i = 0; Mismos && i < Antes.size(); ++i) Mismos = q.params[i].name == Antes[i].name;
    if (QListWidgetItem* Item = lista_->item(actual_)) Item->setText(q.name);
    ElegirPrincipal(QString());
    // the table is rebuilt only when the text changed its parameters, never from its own cell
    if (Mismos) return;
    const int Cursor = sql_->textCursor().position();
    MostrarConsulta();
    QTextCursor c = sql_->textCursor();
    // The position is clamped to the text length because QTextCursor refuses one beyond the end.
    c.setPosition(std::min(Cursor, int(sql_->toPlainText().size())));
    sql_->setTextCursor(c);
}

void TFormConsultasListado::MostrarCalculados() {
    // Needed because old cells remain during the refill. After deleting A from A, B, C the table
    // still shows A, B; writing the first cell would trigger LeerCalculados, which would read B
    // from the second row over C.
    mostrando_ = true;
    tablaCalculados_->setRowCount(int(calculados_.size()));
    for (int i = 0; i < int(calculados_.size()); ++i) {
        tablaCalculados_->setItem(i, 0, new QTableWidgetItem(calculados_[size_t(i)].name));
        tablaCalculados_->setItem(i, 1, new QTableWidgetItem(calculados_[size_t(i)].expression));
    }
    mostrando_ = false;
}

void TFormConsultasListado::LeerCalculados() {
    if (mostrando_) return;
    // Row i always stands for calculados_[i]. This only updates existing entries; adding and
    // deleting change the vector first and then redraw.
    for (int i = 0; i < tablaCalculados_->rowCount() && i < int(calculados_.size()); ++i) {
        if (QTableWidgetItem* n = tablaCalculados_->item(i, 0))
            calculados_[size_t(i)].name = n->text().trimmed();
        if (QTableWidgetItem* e = tablaCalculados_->item(i, 1))
            calculados_[size_t(i)].expression = e->text();
    }
}
