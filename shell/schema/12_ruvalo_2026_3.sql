-- Ruvalo 2026.3: the courier sends in progress, one row a shipment.
@@
-- Written and committed before a recording call leaves and removed with the write-back, so
-- every workstation sees a send that is running or was cut short; the courier's number is
-- kept here as soon as it is read.
CREATE TABLE TRANS_ENVIOSENCURSO (
  IDALBARANESVENTA_AUX TVDID NOT NULL,
  MENSAJERIA TVDNOMBRE NOT NULL,
  PUESTO TVDCONCEPTO,
  USUARIO TVDNOMBRE,
  INICIO TVDFECHA NOT NULL,
  NUMEROENVIO TVDCONCEPTO,
  NUMEROSOLICITUD TVDCONCEPTO,
  CONSTRAINT PKTRANS_ENVIOSENCURSO PRIMARY KEY (IDALBARANESVENTA_AUX)
)
@@
INSERT INTO BDKT (VERSION, NAME, LASTUPDATE)
VALUES (26310, "Ruvalo 2026.3", "NOW")
