<?php
// Stores a template saved from the designer: multipart fields "f" (report name), "p" (user) and
// "fr3" (the template). The program takes exactly "OK" as success and shows anything else.
require __DIR__ . '/../lib/bd.php';

header('Content-Type: text/plain; charset=utf-8');
$f = $_POST['f'] ?? '';
$p = $_POST['p'] ?? '';
$fr3 = $_POST['fr3'] ?? '';
if (!nombre_valido($f)) {
    echo 'Nombre de reporte no válido: ' . $f;
    exit;
}
if ($fr3 === '' || strpos($fr3, '<TfrxReport') === false) {
    echo 'La plantilla recibida está vacía o no es un reporte.';
    exit;
}
// Addresses of this server go back to the placeholder, so the template works at any address.
$fr3 = str_replace('http://' . $_SERVER['HTTP_HOST'] . '/', 'http://{SERVIDOR}/', $fr3);
$guardar = bd()->prepare('INSERT OR REPLACE INTO plantilla (nombre, usuario, fr3, guardada) VALUES (?, ?, ?, ?)');
$guardar->execute([$f, $p, $fr3, date('c')]);
echo 'OK';
