-- Demo ERP database: customers, products, invoices, and the report templates saved from the designer.
CREATE TABLE empresa (
  id INTEGER PRIMARY KEY,
  nombre TEXT NOT NULL,
  nif TEXT NOT NULL,
  direccion TEXT NOT NULL,
  poblacion TEXT NOT NULL,
  telefono TEXT NOT NULL,
  correo TEXT NOT NULL
);

CREATE TABLE cliente (
  id INTEGER PRIMARY KEY,
  nombre TEXT NOT NULL,
  nif TEXT NOT NULL,
  direccion TEXT NOT NULL,
  ciudad TEXT NOT NULL,
  provincia TEXT NOT NULL,
  telefono TEXT NOT NULL,
  saldo NUMERIC NOT NULL DEFAULT 0,
  alta TEXT NOT NULL
);

CREATE TABLE producto (
  id INTEGER PRIMARY KEY,
  codigo TEXT NOT NULL,
  ean13 TEXT NOT NULL,
  descripcion TEXT NOT NULL,
  precio NUMERIC NOT NULL,
  iva NUMERIC NOT NULL
);

CREATE TABLE factura (
  id INTEGER PRIMARY KEY,
  serie TEXT NOT NULL,
  numero INTEGER NOT NULL,
  fecha TEXT NOT NULL,
  cliente_id INTEGER NOT NULL REFERENCES cliente(id),
  forma_pago TEXT NOT NULL
);

CREATE TABLE factura_linea (
  id INTEGER PRIMARY KEY,
  factura_id INTEGER NOT NULL REFERENCES factura(id),
  producto_id INTEGER NOT NULL REFERENCES producto(id),
  cantidad NUMERIC NOT NULL,
  precio NUMERIC NOT NULL,
  descuento NUMERIC NOT NULL DEFAULT 0
);

CREATE TABLE plantilla (
  nombre TEXT PRIMARY KEY,
  usuario TEXT NOT NULL,
  fr3 BLOB NOT NULL,
  guardada TEXT NOT NULL
);
