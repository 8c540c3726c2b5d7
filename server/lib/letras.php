<?php
// Amounts in words, as Spanish invoices print them: "MIL DOSCIENTOS TREINTA Y CUATRO EUROS CON
// CINCUENTA CÉNTIMOS".

function numero_en_letra(int $n): string
{
    static $unidades = ['cero', 'uno', 'dos', 'tres', 'cuatro', 'cinco', 'seis', 'siete', 'ocho', 'nueve',
        'diez', 'once', 'doce', 'trece', 'catorce', 'quince', 'dieciséis', 'diecisiete', 'dieciocho',
        'diecinueve', 'veinte', 'veintiuno', 'veintidós', 'veintitrés', 'veinticuatro', 'veinticinco',
        'veintiséis', 'veintisiete', 'veintiocho', 'veintinueve'];
    static $decenas = [3 => 'treinta', 4 => 'cuarenta', 5 => 'cincuenta', 6 => 'sesenta', 7 => 'setenta',
        8 => 'ochenta', 9 => 'noventa'];
    static $centenas = [1 => 'ciento', 2 => 'doscientos', 3 => 'trescientos', 4 => 'cuatrocientos',
        5 => 'quinientos', 6 => 'seiscientos', 7 => 'setecientos', 8 => 'ochocientos', 9 => 'novecientos'];

    if ($n < 30) {
        return $unidades[$n];
    }
    if ($n < 100) {
        $resto = $n % 10;
        return $decenas[intdiv($n, 10)] . ($resto ? ' y ' . $unidades[$resto] : '');
    }
    if ($n === 100) {
        return 'cien';
    }
    if ($n < 1000) {
        $resto = $n % 100;
        return $centenas[intdiv($n, 100)] . ($resto ? ' ' . numero_en_letra($resto) : '');
    }
    if ($n < 1000000) {
        $miles = intdiv($n, 1000);
        $resto = $n % 1000;
        $texto = $miles === 1 ? 'mil' : preg_replace('/uno$/', 'ún', numero_en_letra($miles)) . ' mil';
        return $texto . ($resto ? ' ' . numero_en_letra($resto) : '');
    }
    $millones = intdiv($n, 1000000);
    $resto = $n % 1000000;
    $texto = $millones === 1 ? 'un millón' : preg_replace('/uno$/', 'ún', numero_en_letra($millones)) . ' millones';
    return $texto . ($resto ? ' ' . numero_en_letra($resto) : '');
}

// "uno" before a noun: "veintiún euros", "un céntimo".
function apocope(string $texto): string
{
    return preg_replace(['/veintiuno$/', '/uno$/'], ['veintiún', 'un'], $texto);
}

function importe_en_letra(float $importe): string
{
    $centimos = (int)round($importe * 100);
    $euros = intdiv($centimos, 100);
    $centimos %= 100;
    $de = ($euros >= 1000000 && $euros % 1000000 === 0) ? ' de' : '';
    $texto = apocope(numero_en_letra($euros)) . $de . ($euros === 1 ? ' euro' : ' euros');
    if ($centimos > 0) {
        $texto .= ' con ' . apocope(numero_en_letra($centimos))
            . ($centimos === 1 ? ' céntimo' : ' céntimos');
    }
    // strtoupper leaves the accented letters alone (bytes of UTF-8), so they are named here.
    return strtr(strtoupper($texto), ['á' => 'Á', 'é' => 'É', 'í' => 'Í', 'ó' => 'Ó', 'ú' => 'Ú', 'ñ' => 'Ñ']);
}
