-- Ruvalo 2026.2: the label's "Envio a" text of a shipment.
@@
-- Typed in the label dialog; when filled, the label prints it in place of the recipient block.
ALTER TABLE ALBARANESVENTA_AUX ADD ENVIOA TVDOBSERVACIONES
@@
INSERT INTO BDKT (VERSION, NAME, LASTUPDATE)
VALUES (26210, "Ruvalo 2026.2", "NOW")
