-- Ruvalo 2026.1: pricing reads a zone's destinations by their code.
@@
-- The cost procedures look a destination up by zone and code (equal or a prefix); through
-- the zone alone every destination of the zone is read.
CREATE INDEX IDXDESTINOS_ZONA_CP ON DESTINOS (ZONA, CPOSTAL)
@@
-- The foreign-key index was made on an empty table: its stored selectivity misleads the
-- optimizer once the table is filled.
SET STATISTICS INDEX FKDESTINOS1
@@
INSERT INTO BDKT (VERSION, NAME, LASTUPDATE)
VALUES (26110, "Ruvalo 2026.1", "NOW")
