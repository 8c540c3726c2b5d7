<?php
// The report template named by "f": the one last saved from the designer, else the one shipped
// with the application. An unknown name gets an empty body, so that the program starts from its
// blank template (the way a new report is designed).
require __DIR__ . '/../lib/bd.php';

header('Content-Type: text/xml; charset=utf-8');
$f = $_GET['f'] ?? '';
if (!nombre_valido($f)) {
    exit;
}

$consulta = bd()->prepare('SELECT fr3 FROM plantilla WHERE nombre = ?');
$consulta->execute([$f]);
$fr3 = $consulta->fetchColumn();
if ($fr3 === false) {
    $fichero = dirname(__DIR__) . '/reports/' . $f . '.fr3';
    $fr3 = is_file($fichero) ? file_get_contents($fichero) : '';
}
// Pictures are fetched from this same server, whatever address it was reached at.
echo str_replace('http://{SERVIDOR}/', 'http://' . $_SERVER['HTTP_HOST'] . '/', $fr3);
