#pragma once

#include "platform/data/storedproc.h"

// The stored procedure, run in two steps: Preparar (commit, prepare), set the inputs,
// Ejecutar (run, commit, unprepare), then read the outputs.
class TvdIBStoredProc : public data::StoredProc {
public:
    explicit TvdIBStoredProc(db::Database* database = nullptr,
                             db::Transaction* transaction = nullptr);
    ~TvdIBStoredProc() override;

    // Commit-retaining when the transaction is active, then prepare even when that commit
    // failed; the commit's error propagates after the prepare.
    void Preparar();
    // Runs the procedure and commits (retaining). Unprepared afterwards, also when it fails;
    // errors propagate.
    void Ejecutar();
};
