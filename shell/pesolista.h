#pragma once

namespace db {
class Database;
class Transaction;
}  // namespace db

// The weight of a shipment as its list shows it, under the company's SEUR weight setting.

// The company's SEUR weights keep two decimals (DECIMALES_PESO_SN of its "01" row, as stored),
// read now through that attachment and transaction; false without a row.
bool PesoConDecimalesSEUR(db::Database* BaseDatos, db::Transaction* Transaccion);

// The weight a shipment is listed with: as stored when the SEUR settings ask for decimals, else
// at least 1 kg and the nearest whole number, an exact half going to the even one.
double PesoLista(double Peso, bool ConDecimales);
