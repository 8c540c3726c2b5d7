<?php
// The demo's database: a SQLite file under var/, created from db/esquema.sql and db/datos.sql on
// first use, so that a fresh clone needs nothing but PHP.

function bd(): PDO
{
    static $pdo = null;
    if ($pdo !== null) {
        return $pdo;
    }
    $carpeta = dirname(__DIR__) . '/var';
    $fichero = $carpeta . '/erp.sqlite';
    $nueva = !is_file($fichero);
    if (!is_dir($carpeta)) {
        mkdir($carpeta, 0775, true);
    }
    $pdo = new PDO('sqlite:' . $fichero);
    $pdo->setAttribute(PDO::ATTR_ERRMODE, PDO::ERRMODE_EXCEPTION);
    $pdo->setAttribute(PDO::ATTR_DEFAULT_FETCH_MODE, PDO::FETCH_ASSOC);
    $pdo->exec('PRAGMA foreign_keys = ON');
    if ($nueva) {
        $pdo->beginTransaction();
        $pdo->exec(file_get_contents(dirname(__DIR__) . '/db/esquema.sql'));
        $pdo->exec(file_get_contents(dirname(__DIR__) . '/db/datos.sql'));
        $pdo->commit();
    }
    return $pdo;
}

// Report names are plain words: they name files and rows, never paths.
function nombre_valido(string $nombre): bool
{
    return preg_match('/^[A-Za-z0-9_-]{1,64}$/', $nombre) === 1;
}
