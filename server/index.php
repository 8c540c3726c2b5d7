<?php
// Start page of the demo ERP: the reports its users open, each with the links that start the
// desktop program (show, print, design).
require __DIR__ . '/lib/bd.php';

$servidor = $_SERVER['HTTP_HOST'];
function enlace(string $servidor, string $consulta): string
{
    return htmlspecialchars('qlx3://' . $servidor . '/app/fr3.php?' . $consulta);
}

$facturas = bd()->query(
    "SELECT f.id, f.serie || '-' || f.numero AS numero, strftime('%d/%m/%Y', f.fecha) AS fecha, c.nombre
       FROM factura f JOIN cliente c ON c.id = f.cliente_id ORDER BY f.id")->fetchAll();
$informes = [
    ['clientes', 'Listado de clientes por población', 'saldos por ciudad y total general'],
    ['etiquetas', 'Etiquetas de productos', 'código de barras EAN-13 y precio con IVA'],
    ['nuevo', 'Informe nuevo', 'el servidor no tiene plantilla: se diseña desde una hoja en blanco'],
];
?>
<!DOCTYPE html>
<html lang="es">
<head>
<meta charset="utf-8">
<title>Papelería Ibérica · Informes</title>
<style>
body { font-family: sans-serif; margin: 2em auto; max-width: 52em; color: #222; }
h1 { color: #1f4e79; }
table { border-collapse: collapse; width: 100%; margin-bottom: 2em; }
th, td { border-bottom: 1px solid #ccc; padding: .4em; text-align: left; }
a { margin-right: .8em; }
</style>
</head>
<body>
<h1>Papelería y Suministros Ibéricos · Informes</h1>
<p>Los enlaces <code>qlx3://</code> abren el programa de informes del escritorio.</p>

<h2>Facturas</h2>
<table>
<tr><th>Número</th><th>Fecha</th><th>Cliente</th><th></th></tr>
<?php foreach ($facturas as $factura): $q = 'p=' . $factura['id'] . '&f=factura'; ?>
<tr>
<td><?= htmlspecialchars($factura['numero']) ?></td>
<td><?= htmlspecialchars($factura['fecha']) ?></td>
<td><?= htmlspecialchars($factura['nombre']) ?></td>
<td><a href="<?= enlace($servidor, $q . '&show=1') ?>">Ver</a><a href="<?= enlace($servidor, $q . '&print=1') ?>">Imprimir</a><a href="<?= enlace($servidor, $q . '&design=1') ?>">Diseñar</a></td>
</tr>
<?php endforeach; ?>
</table>

<h2>Otros informes</h2>
<table>
<?php foreach ($informes as [$f, $titulo, $nota]): $q = 'p=0&f=' . $f; ?>
<tr>
<td><?= htmlspecialchars($titulo) ?><br><small><?= htmlspecialchars($nota) ?></small></td>
<td><a href="<?= enlace($servidor, $q . '&show=1') ?>">Ver</a><a href="<?= enlace($servidor, $q . '&print=1') ?>">Imprimir</a><a href="<?= enlace($servidor, $q . '&design=1') ?>">Diseñar</a></td>
</tr>
<?php endforeach; ?>
</table>
</body>
</html>
