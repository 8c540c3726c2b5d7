<?php
// The data of a report as the program reads it: "params" (the values the page sent, which the
// command URL overrides), "consts" (values of the server) and "qry", one member per query with its
// "fields", "types" (N number, T date-time, S text) and "data" rows.
require __DIR__ . '/../lib/bd.php';
require __DIR__ . '/../lib/letras.php';

header('Content-Type: application/json; charset=utf-8');

function consulta(string $sql, array $tipos, array $parametros = []): array
{
    $sentencia = bd()->prepare($sql);
    $sentencia->execute($parametros);
    $filas = $sentencia->fetchAll(PDO::FETCH_NUM);
    $campos = [];
    for ($i = 0; $i < $sentencia->columnCount(); $i++) {
        $campos[] = $sentencia->getColumnMeta($i)['name'];
    }
    foreach ($filas as &$fila) {
        foreach ($fila as $i => &$valor) {
            if ($tipos[$i] === 'N' && $valor !== null) {
                $valor = $valor + 0;
            }
        }
    }
    return ['fields' => $campos, 'types' => $tipos, 'data' => $filas];
}

function empresa(): array
{
    $e = bd()->query('SELECT * FROM empresa WHERE id = 1')->fetch();
    return [
        'empresa' => $e['nombre'],
        'empresa_nif' => $e['nif'],
        'empresa_direccion' => $e['direccion'] . ' · ' . $e['poblacion'],
        'empresa_contacto' => 'Tel. ' . $e['telefono'] . ' · ' . $e['correo'],
        'fecha_informe' => date('d/m/Y'),
    ];
}

function datos_factura(int $id): array
{
    $cabecera = bd()->prepare(
        "SELECT f.serie || '-' || f.numero AS numero, strftime('%d/%m/%Y', f.fecha) AS fecha, f.forma_pago,
                c.nombre, c.nif, c.direccion, c.ciudad, c.provincia
           FROM factura f JOIN cliente c ON c.id = f.cliente_id WHERE f.id = ?");
    $cabecera->execute([$id]);
    $f = $cabecera->fetch();
    if ($f === false) {
        http_response_code(404);
        echo json_encode(['error' => 'No existe la factura ' . $id]);
        exit;
    }
    $importe = 'ROUND(l.cantidad * l.precio * (100 - l.descuento) / 100, 2)';
    $lineas = consulta(
        "SELECT p.codigo, p.descripcion, l.cantidad, l.precio, l.descuento, p.iva, $importe AS importe
           FROM factura_linea l JOIN producto p ON p.id = l.producto_id WHERE l.factura_id = ? ORDER BY l.id",
        ['S', 'S', 'N', 'N', 'N', 'N', 'N'], [$id]);
    $impuestos = consulta(
        "SELECT p.iva, SUM($importe) AS base, ROUND(SUM($importe) * p.iva / 100, 2) AS cuota
           FROM factura_linea l JOIN producto p ON p.id = l.producto_id WHERE l.factura_id = ?
          GROUP BY p.iva ORDER BY p.iva DESC",
        ['N', 'N', 'N'], [$id]);
    $base = 0.0;
    $cuota = 0.0;
    foreach ($impuestos['data'] as $fila) {
        $base += $fila[1];
        $cuota += $fila[2];
    }
    $total = round($base + $cuota, 2);
    $consts = empresa() + [
        'factura_numero' => $f['numero'],
        'factura_fecha' => $f['fecha'],
        'forma_pago' => $f['forma_pago'],
        'cliente_nombre' => $f['nombre'],
        'cliente_nif' => $f['nif'],
        'cliente_direccion' => $f['direccion'],
        'cliente_poblacion' => $f['ciudad'] . ' (' . $f['provincia'] . ')',
        'total_base' => number_format($base, 2, '.', ','),
        'total_cuota' => number_format($cuota, 2, '.', ','),
        'total_factura' => number_format($total, 2, '.', ','),
        'total_letra' => importe_en_letra($total),
    ];
    return ['consts' => $consts, 'qry' => ['lineas' => $lineas, 'impuestos' => $impuestos]];
}

function datos_clientes(): array
{
    $clientes = consulta(
        "SELECT ciudad, nombre, nif, telefono, strftime('%d/%m/%Y', alta) AS alta, saldo
           FROM cliente ORDER BY ciudad, nombre",
        ['S', 'S', 'S', 'S', 'S', 'N']);
    return ['consts' => empresa(), 'qry' => ['clientes' => $clientes]];
}

function datos_etiquetas(): array
{
    $productos = consulta(
        'SELECT codigo, ean13, descripcion, ROUND(precio * (100 + iva) / 100, 2) AS pvp FROM producto ORDER BY id',
        ['S', 'S', 'S', 'N']);
    return ['consts' => empresa(), 'qry' => ['productos' => $productos]];
}

$f = $_GET['f'] ?? '';
$p = $_GET['p'] ?? '';
$params = ['p' => $p, 'f' => $f, 'usuario' => 'demo'];
switch ($f) {
    case 'factura':
        $datos = datos_factura((int)$p);
        break;
    case 'clientes':
        $datos = datos_clientes();
        break;
    case 'etiquetas':
        $datos = datos_etiquetas();
        break;
    default:
        // A report without data of its own (a new design): the server's values only.
        $datos = ['consts' => empresa(), 'qry' => []];
}
echo json_encode(['params' => $params] + $datos, JSON_UNESCAPED_UNICODE | JSON_UNESCAPED_SLASHES);
