-- Ruvalo 2026.5: the document finder reads a delivery note or a return by company, series and
-- number.
@@
-- Without an index on those columns every note of the company is read on each search. A host
-- index that already leads with the three columns serves as well: then none is added, and a
-- rerun finds the one made here.
EXECUTE BLOCK AS
BEGIN
  IF (NOT EXISTS (SELECT 1 FROM RDB$INDICES I
                  WHERE I.RDB$RELATION_NAME = 'ALBARANESVENTA'
                    AND COALESCE(I.RDB$INDEX_INACTIVE, 0) = 0
                    AND I.RDB$EXPRESSION_BLR IS NULL
                    AND (SELECT COUNT(*) FROM RDB$INDEX_SEGMENTS S
                         WHERE S.RDB$INDEX_NAME = I.RDB$INDEX_NAME
                           AND S.RDB$FIELD_POSITION < 3
                           AND S.RDB$FIELD_NAME IN ('EMPRESA', 'SERIEDOCUMENTO', 'NUMERO')) = 3)
      AND NOT EXISTS (SELECT 1 FROM RDB$INDICES
                      WHERE RDB$INDEX_NAME = 'IDXALBARANESVENTA_DOC')) THEN
    EXECUTE STATEMENT
      'CREATE INDEX IDXALBARANESVENTA_DOC ON ALBARANESVENTA (EMPRESA, SERIEDOCUMENTO, NUMERO)';
END
@@
EXECUTE BLOCK AS
BEGIN
  IF (NOT EXISTS (SELECT 1 FROM RDB$INDICES I
                  WHERE I.RDB$RELATION_NAME = 'CABECERARMACLIENTES'
                    AND COALESCE(I.RDB$INDEX_INACTIVE, 0) = 0
                    AND I.RDB$EXPRESSION_BLR IS NULL
                    AND (SELECT COUNT(*) FROM RDB$INDEX_SEGMENTS S
                         WHERE S.RDB$INDEX_NAME = I.RDB$INDEX_NAME
                           AND S.RDB$FIELD_POSITION < 3
                           AND S.RDB$FIELD_NAME IN ('EMPRESA', 'SERIE', 'NUMERO')) = 3)
      AND NOT EXISTS (SELECT 1 FROM RDB$INDICES
                      WHERE RDB$INDEX_NAME = 'IDXCABECERARMACLIENTES_DOC')) THEN
    EXECUTE STATEMENT
      'CREATE INDEX IDXCABECERARMACLIENTES_DOC ON CABECERARMACLIENTES (EMPRESA, SERIE, NUMERO)';
END
@@
INSERT INTO BDKT (VERSION, NAME, LASTUPDATE)
VALUES (26510, "Ruvalo 2026.5", "NOW")
