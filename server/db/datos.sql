INSERT INTO empresa VALUES (1, 'Papelería y Suministros Ibéricos, S.L.', 'B-29876543',
  'Calle Alcazabilla, 14', '29015 Málaga', '952 123 456', 'facturacion@papeleria-iberica.es');

INSERT INTO cliente VALUES
  (1, 'Librería Almudena', 'B-14123456', 'Avenida de la Constitución, 3', 'Córdoba', 'Córdoba', '957 401 223', 1250.40, '2019-03-11'),
  (2, 'Gestoría Peñalver y Asociados', 'B-29004512', 'Calle Larios, 22, 2.º B', 'Málaga', 'Málaga', '952 220 118', 310.00, '2020-06-02'),
  (3, 'Colegio Nuestra Señora del Carmen', 'R-2900123-J', 'Paseo de Reding, 41', 'Málaga', 'Málaga', '952 600 740', 2890.75, '2018-09-14'),
  (4, 'Óptica Begoña', 'B-48221905', 'Gran Vía de Don Diego López de Haro, 8', 'Bilbao', 'Vizcaya', '944 155 302', 0.00, '2021-01-20'),
  (5, 'Ayuntamiento de Cádiz — Área de Cultura', 'P-1101200-C', 'Plaza de San Juan de Dios, s/n', 'Cádiz', 'Cádiz', '956 241 000', 4120.00, '2017-05-30'),
  (6, 'Farmacia Muñoz Ibáñez', 'B-24567123', 'Calle Ancha, 17', 'León', 'León', '987 250 611', 86.90, '2022-02-08'),
  (7, 'Talleres Güemes', 'B-15333222', 'Rúa do Orzán, 102', 'A Coruña', 'A Coruña', '981 220 934', 640.15, '2016-11-03'),
  (8, 'Academia de Idiomas Señorío', 'B-14998877', 'Calle Cruz Conde, 9', 'Córdoba', 'Córdoba', '957 478 120', 515.60, '2023-04-17'),
  (9, 'Distribuciones Ángel Cañete', 'B-48009911', 'Calle Iparraguirre, 45', 'Bilbao', 'Vizcaya', '944 236 587', 1999.99, '2015-07-09'),
  (10, 'Clínica Dental Sáenz', 'B-11445566', 'Avenida Andalucía, 60', 'Cádiz', 'Cádiz', '956 287 410', 320.00, '2021-10-25'),
  (11, 'Asociación Cultural Álvarez de Castro', 'G-24001122', 'Plaza Mayor, 1', 'León', 'León', '987 876 543', 45.00, '2024-01-12'),
  (12, 'Hostal La Coruñesa', 'B-15777888', 'Avenida da Mariña, 5', 'A Coruña', 'A Coruña', '981 225 660', 780.30, '2020-08-19');

INSERT INTO producto VALUES
  (1, 'PAP-A4-500', '8412345678905', 'Papel A4 80 g, paquete de 500 hojas', 4.95, 21),
  (2, 'BOL-AZ-50', '8412345001239', 'Bolígrafo azul punta media, caja de 50', 12.50, 21),
  (3, 'CUA-ESP-A5', '8412345002359', 'Cuaderno espiral A5 cuadrícula', 2.35, 21),
  (4, 'ARC-LOM-8', '8412345003448', 'Archivador de palanca, lomo 8 cm', 3.80, 21),
  (5, 'CAL-CIE-12', '8412345004568', 'Calculadora científica de 12 dígitos', 18.90, 21),
  (6, 'LIB-ORT-ES', '9788412345674', 'Ortografía de la lengua española (libro)', 24.00, 4),
  (7, 'TIJ-ESC-17', '8412345005671', 'Tijeras escolares de 17 cm', 1.75, 21),
  (8, 'PEG-BAR-40', '8412345006784', 'Pegamento en barra de 40 g', 2.10, 21),
  (9, 'SOB-DL-100', '8412345007897', 'Sobres DL con ventana, caja de 100', 6.45, 21),
  (10, 'REV-SUS-ANUAL', '9771234567003', 'Suscripción anual «Boletín Educación»', 36.00, 4),
  (11, 'TON-LAS-85A', '8412345008900', 'Tóner láser compatible 85A', 29.90, 21),
  (12, 'MOC-ERG-01', '8412345009013', 'Mochila ergonómica para portátil', 39.95, 21);

INSERT INTO factura VALUES
  (1, 'A', 2024118, '2024-11-28', 3, 'Transferencia a 30 días'),
  (2, 'A', 2024119, '2024-11-29', 1, 'Contado'),
  (3, 'A', 2024120, '2024-12-02', 5, 'Transferencia a 60 días');

INSERT INTO factura_linea (factura_id, producto_id, cantidad, precio, descuento) VALUES
  (1, 1, 40, 4.95, 5), (1, 2, 6, 12.50, 0), (1, 3, 120, 2.35, 10), (1, 4, 25, 3.80, 0),
  (1, 5, 12, 18.90, 0), (1, 6, 15, 24.00, 0), (1, 7, 60, 1.75, 0), (1, 8, 60, 2.10, 0),
  (1, 10, 1, 36.00, 0), (1, 11, 4, 29.90, 0),
  (2, 6, 10, 24.00, 5), (2, 3, 30, 2.35, 0), (2, 2, 2, 12.50, 0),
  (3, 9, 20, 6.45, 0), (3, 11, 8, 29.90, 0), (3, 12, 3, 39.95, 0), (3, 10, 2, 36.00, 0);
